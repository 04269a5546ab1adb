// Whole sources with blocks, programs, labels and timing statements: exact
// records, label addresses, and the diagnostics of broken structure.
#include <gtest/gtest.h>

#include "compile/cfloat.h"
#include "core/stop.h"
#include "support/text_input.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

// Splits a constant into the three words in which a record carries it: low, middle, exponent. It
// calls the compiler's own encode_constant, so the tests that use it check where the constant
// stands in a record, not how it is encoded.
std::vector<uint16_t> float_words(double v) {
    ControllerFloat f = encode_constant(v);
    return {f.low, f.middle, f.exponent};
}

// Joins word lists in the order given, so that an expected record can mix literal words with those
// of float_words.
std::vector<uint16_t> cat(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The expected list is the whole download file in order, so a record's position in it is its
// address. That lets the jump offsets and label addresses be checked by hand.
TEST(ControlFlow, WholeSourceCompilesToExactRecords) {
    WorkDir dir;
    dir.write("prog.hll",
              "plc_program:\n"
              "  if (pos1 > 1000)\n"
              "     int_host(3)\n"
              "  else\n"
              "     timer_reset(2)\n"
              "  endif\n"
              "  run_m_program(main)\n"
              "end\n"
              "main:\n"
              "  while ((var1 <= var2) or (inp1_reg & 4))\n"
              "    if (~inp3_reg & 1)\n"
              "      call(sub)\n"
              "    endif\n"
              "    delay(var5)\n"
              "  wend\n"
              "  wait_until(var3 < pos2)\n"
              "  stop_m_program(sub, main)\n"
              "end_program\n"
              "sub:\n"
              "  sine_on(17)\n"
              "  ret()\n"
              "end\n");
    EXPECT_EQ(dir.compile("prog"), 0);
    EXPECT_EQ(dir.markers(), "O");
    // Label words are absolute: main is record 8 and sub is record 17, as run_m_program and call
    // show. Block offsets count from the block's own record: the IF at 1 holds 3 and goes to 4,
    // the first record after its ELSE; the ELSE at 3 holds 3 and goes to 6, past the ENDIF; the
    // WHILE at 8 holds 6 and goes to 14, past the WEND. stop_m_program(sub, main) writes the count
    // 2, then the addresses in ascending order, not in source order.
    const std::vector<Record> expected = {
        {35, {1}},
        {17, cat({{0, 0, 3, 1, 9, 0}, float_words(1000), {0}})},
        {26, {3}},
        {19, {3}},
        {48, {2}},
        {18, {}},
        {28, {1, 8}},
        {29, {}},
        {20, {0, 0, 6, 2, 118, 0, 1, 0, 0, 4, 4, 1}},
        {16, {0, 0, 3, 1, 1, 6, 1, 0}},
        {30, {17}},
        {18, {}},
        {25, {1, 4}},
        {21, {}},
        {34, {0, 0, 15, 1, 93, 1, 2, 0}},
        {32, {2, 8, 17}},
        {29, {}},
        {37, {1}},
        {31, {}},
        {29, {}},
    };
    EXPECT_EQ(parse_records(dir.read("prog.LOD")), expected);
}

// Every program starts with int_host(k) and holds one kind of statement;
// the PLC program names each program with stop_m_program. Addresses come
// from pass 1, records from pass 2, so a statement that the two passes
// count differently moves the records away from the addresses.
TEST(ControlFlow, LabelAddressesMatchTheRecordsAfterEveryStatement) {
    // The eighth body, ret(), turns its program into a subroutine. The PLC program therefore has
    // to name the programs with stop_m_program, which accepts a subroutine, while run_m_program
    // would report error 66. A new body must compile without errors, or the checks on the exit
    // status and the markers fail.
    const std::vector<std::string> bodies = {
        "if (pos1 > 0)\n delay(1)\nendif\n",
        "if (var1 == 2) delay(1) else delay(2) endif\n",
        "if (var1 == 2)\n if (\n pos2 < 3) delay(1)\n endif\nelse\n delay(2)\nendif\n",
        "while (var1 < 10)\n timer_reset(1)\nwend\n",
        "wait_until ((var1 > 0) and (probe_reg & 1))\n",
        "delay(50)\ndelay(var9)\n",
        "call(sub)\n",
        "ret()\n",
        "wait_until_rtc()\nint_reg_all_clr()\nint_reg_clr(5, 1, -2)\n",
        "pslew_reset(3) sine_on(1) sine_off(1) table_on(1) table_off(1) int_host(1)\n",
        "run_m_program(p1, p2)\nstop_m_program(p1)\nstop_all_m_program()\n",
    };
    std::string programs[2];  // before and after the PLC program
    std::string plc = "plc_program:\n int_host(0)\n";
    for (size_t k = 0; k < bodies.size(); ++k) {
        std::string name = "p" + std::to_string(k + 1);
        // With 11 bodies the split is at k > 5: p1 to p6 stand before the PLC program and p7 to
        // p11 after it, so its stop list refers both backward and forward. Odd and even k
        // alternate between the two ways to close a program.
        programs[k > bodies.size() / 2] += name + ":\n int_host(" + std::to_string(k + 1) + ")\n" +
                                           bodies[k] + (k % 2 ? "end_program\n" : "end\n");
        plc += " stop_m_program(" + name + ")\n";
    }
    std::string src = programs[0] + plc + "end\n" + programs[1] + "sub:\n ret()\nend\n";
    WorkDir dir;
    dir.write("prog.hll", src);
    EXPECT_EQ(dir.compile("prog"), 0);
    EXPECT_EQ(dir.markers(), "O");
    std::vector<Record> r = parse_records(dir.read("prog.LOD"));
    ASSERT_FALSE(r.empty());
    ASSERT_EQ(r[0].words.size(), 1u);
    // The PLC program is not first in this source, so its address is taken from the initial
    // record. The int_host(0) check below proves that it is right before the stop records are
    // counted from it.
    size_t plc_address = r[0].words[0];
    // The last stop record is at plc_address + bodies.size(), so this bound covers the indexing in
    // the loop.
    ASSERT_LT(plc_address + bodies.size(), r.size());
    EXPECT_EQ(r[plc_address], (Record{26, {0}}));
    for (size_t k = 0; k < bodies.size(); ++k) {
        SCOPED_TRACE(bodies[k]);
        const Record& stop = r[plc_address + 1 + k];
        ASSERT_EQ(stop.opcode, 32);
        ASSERT_EQ(stop.words.size(), 2u);
        // Word 0 is the number of labels in the list, 1 here; the address follows it.
        size_t address = stop.words[1];
        ASSERT_LT(address, r.size());
        // The int_host number is different for each program, so an address that lands on the start
        // of the wrong program fails too.
        EXPECT_EQ(r[address], (Record{26, {static_cast<uint16_t>(k + 1)}}));
    }
}

// Nesting and total number have separate limits. 257 blocks left open exceed a stack of 256; 1025
// blocks that are each closed at once stay one deep and exceed the array of 1024 instead.
TEST(ControlFlow, BlockTablesOverflowFatally) {
    struct Case {
        std::string body;
        const char* message;
    };
    const std::string cond = " (var1 > 0)\n";
    const Case cases[] = {
        {repeat("if" + cond, 257), "IF stack overflow"},
        {repeat("if" + cond + "endif\n", 1025), "IF array overflow"},
        {repeat("while" + cond, 257), "WHILE stack overflow"},
        {repeat("while" + cond + "wend\n", 1025), "WHILE array overflow"},
        {"if" + cond + repeat("else\n", 257), "ELSE stack overflow"},
        // Never paired in pass 1, so only pass 2 counts them.
        {repeat("else\n", 1025), "ELSE array overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        WorkDir dir;
        dir.write("prog.hll", "plc_program:\nend\nmain:\n" + c.body + "end\n");
        EXPECT_EQ(dir.compile("prog"), kExitAbort);
        std::string log = dir.read("WINDOWS.TXT");
        std::string fatal = std::string(" \n\n FATAL ERROR!(\n") + c.message + ")\n";
        // Without this check a shorter log would make the subtraction below wrap around, and
        // substr would throw.
        ASSERT_GE(log.size(), fatal.size());
        EXPECT_EQ(log.substr(log.size() - fatal.size()), fatal);
        EXPECT_EQ(dir.markers(), "");
    }
}

// The lines after the 260th are in the source but must not be listed, since the stop comes before
// they are read. The download file exists but is empty.
TEST(ControlFlow, FatalStopInPassOneListsTheLinesReadUpToIt) {
    // The 257th nested IF overflows the stack while pass 1 reads line 260.
    std::vector<std::string> lines = {"plc_program:\n", "end\n", "main:\n"};
    for (int i = 0; i < 257; ++i) lines.push_back("if (var1 > 0)\n");
    std::string source;
    for (const std::string& l : lines) source += l;
    WorkDir dir;
    dir.write("prog.hll", source + "end\nvar1 = 1\n");
    EXPECT_EQ(dir.compile("prog"), kExitAbort);
    // Pass 1 lists every line with its number and the address 0 (it writes
    // no records); its pages start at 0 entries, so the first header comes
    // before the 51st line.
    std::string expected;
    for (size_t n = 1; n <= lines.size(); ++n) {
        if (n > 1 && (n - 1) % 50 == 0)
            expected += "\f Page " + std::to_string((n - 1) / 50) + " \t prog.HLL \t DATE\n\n\n";
        char head[32];
        snprintf(head, sizeof head, "%4zu %4d: ", n, 0);
        expected += head + lines[n - 1];
    }
    EXPECT_EQ(dir.listing("prog.LST"), expected);
    EXPECT_EQ(dir.read("prog.LOD"), "");
    EXPECT_EQ(dir.markers(), "");
}

// The counterpart of the overflow test: the same tables filled exactly to 256 open blocks and 1024
// blocks in all must compile, and the offsets at the edge must be right.
TEST(ControlFlow, BlockTablesHoldTheirLimits) {
    struct Case {
        std::string body;
        size_t record;  // a block record and its offset word
        size_t word;
        uint16_t offset;
    };
    const std::string cond = " (var1 > 0)\n";
    // Records: 0 initial, 1 the PLC program's end, the body from 2 on.
    const Case cases[] = {
        // The outermost block of the nest jumps past the last closing record.
        {repeat("if" + cond, 256) + repeat("endif\n", 256), 2, 2, 512},
        {repeat("while" + cond, 256) + repeat("wend\n", 256), 2, 2, 512},
        // The last of 1024 IFs and its ELSE still get their offsets.
        {repeat("if" + cond + "else\nendif\n", 1024), 2 + 3 * 1023, 2, 2},
        {repeat("if" + cond + "else\nendif\n", 1024), 3 + 3 * 1023, 0, 2},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        dir.write("prog.hll", "plc_program:\nend\nmain:\n" + c.body + "end\n");
        EXPECT_EQ(dir.compile("prog"), 0);
        EXPECT_EQ(dir.markers(), "O");
        std::vector<Record> r = parse_records(dir.read("prog.LOD"));
        ASSERT_LT(c.record, r.size());
        ASSERT_LT(c.word, r[c.record].words.size());
        EXPECT_EQ(r[c.record].words[c.word], c.offset);
    }
}

struct ProgramCase {
    const char* name;
    std::string source;
    // Numbers in the order in which they are logged. The whole list is compared, so an extra,
    // repeated or reordered message fails the case.
    std::vector<int> errors;
    std::vector<int> warnings;
};

TEST(ControlFlow, ProgramStructureDiagnostics) {
    const std::string plc = "plc_program:\nend\n";
    const std::string label21(21, 'a');
    // Holds only 99 labels; plc_program in front of them makes l99 the hundredth.
    std::string hundred;
    for (int i = 1; i <= 99; ++i) hundred += "l" + std::to_string(i) + ":\nend\n";
    // Several cases show a follow-on error: a rejected label opens no program, so the end after it
    // reports 51 as well. The two PLC cases belong together: after end, a delay is accepted again,
    // so 56 comes once, whereas end_program leaves the restriction in force and both call and ret
    // in the next program report 56.
    const ProgramCase cases[] = {
        {"21-character label", plc + label21 + ":\nend\n", {}, {}},
        {"22-character label", plc + label21 + "b:\nend\n", {48, 51}, {}},
        {"hundredth label", "plc_program:\nend\n" + hundred, {49, 51}, {}},
        {"blank before colon", "plc_program :\nend\n", {54, 51}, {}},
        {"label inside a program", plc + "a:\nb:\nend\n", {55}, {}},
        {"second end", plc + "a:\nend\nend\n", {51}, {}},
        {"duplicate of the first label", plc + "a:\nend\nplc_program:\nend\n", {52, 51}, {}},
        {"call without ret", plc + "a:\nend\nb:\ncall(a)\nend\n", {67}, {}},
        {"call of an unknown label", plc + "a:\ncall(x)\nend\n", {16, 53}, {}},
        {"call of a keyword", plc + "a:\ncall(delay)\nend\n", {53}, {}},
        {"call missing )", plc + "s:\nret()\nend\na:\ncall(s delay(1)\nend\n", {11}, {}},
        {"ret before any program", "ret()\n" + plc + "a:\nend\nb:\ncall(a)\nend\n", {67}, {}},
        {"run a subroutine", plc + "s:\nret()\nend\na:\nrun_m_program(s)\nend\n", {66}, {}},
        {"stop a subroutine", plc + "s:\nret()\nend\na:\nstop_m_program(a, s)\nend\n", {}, {}},
        {"run the same label twice", plc + "a:\nrun_m_program(a, a)\nend\n", {}, {0}},
        {"run list without )", plc + "a:\nrun_m_program(a 5)\nend\n", {11}, {}},
        {"run list with a bad second label", plc + "a:\nrun_m_program(a, 5)\nend\n", {53}, {}},
        {"ret without )", plc + "a:\nret(5)\nend\n", {11}, {}},
        {"empty parentheses with an argument", plc + "a:\nwait_until_rtc(1)\nend\n", {11}, {}},
        {"delay in the PLC program", "plc_program:\ndelay(5)\nend\ndelay(5)\n", {56}, {}},
        {"end_program keeps the PLC restriction",
         "plc_program:\nend_program\na:\ncall(a)\nret()\nend\n",
         {56, 56},
         {}},
        {"timing statements in the PLC program",
         "plc_program:\nint_host(1)\nsine_off(1)\nint_reg_all_clr()\nend\n",
         {},
         {}},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir dir;
        dir.write("prog.hll", c.source);
        // The exit status is left unchecked because the cases differ in whether they report
        // errors; the log decides.
        dir.compile("prog");
        std::string log = dir.read("WINDOWS.TXT");
        EXPECT_EQ(reported(log), c.errors);
        EXPECT_EQ(reported(log, true), c.warnings);
    }
}

TEST(ControlFlow, RunAndStopListsWriteAscendingAddresses) {
    WorkDir dir;
    dir.write("prog.hll",
              "plc_program:\nend\n"
              "a:\nrun_m_program(b, a)\nend\n"
              "b:\nstop_m_program(b, b)\nstop_m_program(b)\nend\n");
    dir.compile("prog");
    std::vector<Record> r = parse_records(dir.read("prog.LOD"));
    // Initial record, PLC end, run, end, two stops, end: so a is at 2 and b at 4.
    ASSERT_EQ(r.size(), 7u);
    // The source names b before a, yet the addresses come out as 2, 4 after the count.
    EXPECT_EQ(r[2], (Record{28, {2, 2, 4}}));
    // A label named twice is kept twice and counted twice. It costs only the one warning checked
    // below.
    EXPECT_EQ(r[4], (Record{32, {2, 4, 4}}));
    EXPECT_EQ(r[5], (Record{32, {1, 4}}));
    EXPECT_EQ(reported(dir.read("WINDOWS.TXT"), true), std::vector<int>{0});
}

}  // namespace
}  // namespace tavoc::test
