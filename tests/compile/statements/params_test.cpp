// Parameter statements: single and two-value settings, axis statements,
// en_enchlt, notch, tavo_autostart and the words rejected at a statement's
// start.
#include <gtest/gtest.h>

#include "support/text_input.h"

namespace tavoc::test {
namespace {

// A statement and the words of its controller command record (empty: no
// record) with the errors it reports.
struct Case {
    // One statement, without a line end.
    std::string source;
    std::vector<int> words;
    // The full list in order, not just the first error: start(1e99) must report 7 and then 31.
    std::vector<int> errors;
};

// Hands the whole table to expect_statements. The expected opcode follows from the words: 5 when
// there are some, else 0 for no record. A row with both lists empty therefore expects a statement
// that makes no record and reports nothing, as the include line does.
void expect_cases(const std::vector<Case>& cases) {
    std::vector<StatementCase> all;
    for (const Case& c : cases)
        all.push_back({c.source, c.words.empty() ? 0 : 5, c.words, c.errors});
    expect_statements(all);
}

// Four rows are built from each setting, so a new single-value keyword needs just its code and its
// bounds. The keywords gear_off and cam_off share code 167, and their _acc forms share 168.
TEST(SingleValue, RangesOfEverySetting) {
    struct Setting {
        const char* keyword;
        int code;
        double lo, hi;
    };
    const Setting settings[] = {
        {"en_bufbrk", 97, 1, 255},
        {"en_motcp", 101, 1, 15},
        {"start", 109, 1, 15},
        {"stop", 110, 1, 15},
        {"sync", 135, 0, 1},
        {"stepper_on", 141, 1, 15},
        {"clear_pos_table", 152, 1, 15},
        {"clear_vel_table", 153, 1, 15},
        {"gear_off", 167, 1, 15},
        {"gear_off_acc", 168, 1, 15},
        {"cam_off", 167, 1, 15},
        {"cam_off_acc", 168, 1, 15},
    };
    for (const Setting& s : settings) {
        auto src = [&s](double n) {
            char buf[64];
            // %g writes whole bounds without a decimal point, 15 and not 15.000000, and keeps the
            // half in 15.5. Its six digits are enough for bounds of this size.
            snprintf(buf, sizeof buf, "%s(%g)", s.keyword, n);
            return std::string(buf);
        };
        // Bounds are tested before truncation: half a unit outside is out.
        expect_cases({
            {src(s.lo), {s.code, static_cast<int>(s.lo)}, {}},
            {src(s.hi), {s.code, static_cast<int>(s.hi)}, {}},
            {src(s.lo - 0.5), {}, {9}},
            {src(s.hi + 0.5), {}, {9}},
        });
    }
}

// Not each setting is a plain range. offset refuses 3 and 4.5, and 4.5 is not cut to 4, while
// start(14.7) is stored as 14. en_index takes 2 and 17 but refuses 6, which lies between them,
// with its own error 35. A second argument is met where the closing bracket is due and gives error
// 11.
TEST(SingleValue, OffsetIndexAndArgumentErrors) {
    expect_cases({
        {"offset(4)", {95, 4}, {}},
        {"offset(8)", {95, 8}, {}},
        {"offset(3)", {}, {9}},
        {"offset(4.5)", {}, {9}},
        {"start(14.7)", {109, 14}, {}},
        {"sync(0.5)", {135, 0}, {}},
        {"en_index(17)", {105, 17}, {}},
        {"en_index(2.9)", {105, 2}, {}},
        {"en_index(6)", {}, {35}},
        {"en_index(0)", {}, {35}},
        {"start(var1)", {}, {31}},
        {"start 1", {}, {10}},
        {"start", {}, {4}},
        {"start(1, 2)", {}, {11}},
        // A number the tokenizer rejects also fails the statement's own check.
        {"start(1e99)", {}, {7, 31}},
    });
}

// The two arguments follow different rules. In en_probe the first is cut to an integer, 0.5 to 0,
// but the second must be whole, so 1.5 gives error 36. In vecchg the first has no range error at
// 70000 and keeps its low 16 bits, 4464, while the second stops at 255. A variable is error 31 in
// first place and 29 in second.
TEST(TwoValue, ProbeAndVectorChange) {
    expect_cases({
        {"en_probe(15, 2)", {108, 15, 2}, {}},
        {"en_probe(0.5, 1)", {108, 0, 1}, {}},
        {"en_probe(16, 1)", {}, {9}},
        {"en_probe(1, 3)", {}, {36}},
        {"en_probe(1, 1.5)", {}, {36}},
        {"en_probe(1 1)", {}, {30}},
        {"en_probe(var1, 1)", {}, {31}},
        {"en_probe(1, var1)", {}, {29}},
        {"vecchg(-5, 255)", {111, 0xFFFB, 255}, {}},
        {"vecchg(70000, 0)", {111, 70000 & 0xFFFF, 0}, {}},
        {"vecchg(1, 256)", {}, {9}},
        {"vecchg(1, var2)", {}, {29}},
        {"vecchg(1, 2", {}, {11}},
    });
}

// pos_shift, pos_preset and en_posbrk store a literal in two words, low first: 70000 gives 4464,
// 1. The others use one word. Limits differ by keyword: 2147483647 is refused by pos_shift but
// accepted by en_posbrk. trq_limit scales by 3276.8, so 1 gives 3276 and -10 gives -32768, stored
// as 32768; 10 would be 32768, which a signed word cannot hold, and is refused.
TEST(AxisStatements, RecordsWithVariablesAndWordPairs) {
    expect_cases({
        {"pos_shift(5, 100, var3)", {93, 5, 2, 100, 0, 2}, {}},
        {"pos_preset(1, -1)", {104, 1, 0, 0xFFFF, 0xFFFF}, {}},
        {"pos_preset(3, var1, 70000)", {104, 3, 1, 0, 70000 & 0xFFFF, 1}, {}},
        {"pos_shift(1, 2147483647)", {}, {9}},
        {"pos_shift(1, -2147483647)", {}, {9}},
        {"en_posbrk(1, 2147483647)", {107, 1, 0, 0xFFFF, 0x7FFF}, {}},
        {"en_posbrk(2, var9)", {107, 2, 1, 8}, {}},
        {"trq_limit(1, -10)", {91, 1, 0, 32768}, {}},
        {"trq_limit(3, 1, 2)", {91, 3, 0, 3276, 6553}, {}},
        {"trq_limit(1, 10)", {}, {9}},
        {"ddac(2, var4)", {99, 2, 1, 3}, {}},
        {"ddac(1, var1, var2)", {}, {28}},
        {"en_errhlt(1, 32767)", {102, 1, 0, 32767}, {}},
        {"en_errhlt(1, -32768)", {102, 1, 0, 0x8000}, {}},
        {"en_errhlt(1, 32768)", {}, {9}},
        {"en_err(3, var1, -1)", {103, 3, 1, 0, 0xFFFF}, {}},
        {"en_err(16, 1)", {}, {28}},
        {"en_err(0)", {}, {27}},
    });
}

// No variable mask here: the values follow the axis mask directly, one word each, so -1 becomes
// 0xFFFF. A variable is error 29 even in place of the mask, where en_enchlt reports 31.
TEST(AxisStatements, RawIntegerLists) {
    expect_cases({
        {"disabl_int(3, 7, 8)", {100, 3, 7, 8}, {}},
        {"disabl2_int(1, -1)", {90, 1, 0xFFFF}, {}},
        {"disabl_int(3, 7)", {}, {27}},
        {"disabl_int(3, 7, 8, 9)", {}, {28}},
        {"disabl_int(0)", {}, {27}},
        {"disabl2_int(1, var1)", {}, {29}},
        {"disabl2_int(var1, 1)", {}, {29}},
    });
}

// A free number comes before the mask, and a variable gives a different error in each place: 36
// for the number, 31 for the mask, 29 for a value. Values are split into bytes, so 300 becomes 44,
// 1. Mask 0 with an empty list is accepted here, unlike en_err(0), which reports too few.
TEST(EnEnchlt, LeadingNumberMaskAndBytePairs) {
    expect_cases({
        {"en_enchlt(1, 0)", {88, 1, 0}, {}},
        {"en_enchlt(1, 1, 300)", {88, 1, 1, 44, 1}, {}},
        {"en_enchlt(-1, 5, 0, 65535)", {88, 0xFFFF, 5, 0, 0, 255, 255}, {}},
        {"en_enchlt(var1, 1, 2)", {}, {36}},
        {"en_enchlt(1 1, 2)", {}, {30}},
        {"en_enchlt(1, var1)", {}, {31}},
        {"en_enchlt(1, 1, var1)", {}, {29}},
        {"en_enchlt(1, 1, 65536)", {}, {9}},
        {"en_enchlt(1, 15, 1, 2, 3, 4, 5)", {}, {28}},
        {"en_enchlt(1, 3, 1)", {}, {27}},
        {"en_enchlt(1, 0, 5)", {}, {28}},
    });
}

// The variable mask comes straight after the code, ahead of the axis, and counts the axis as bit
// 0. So var7 in second place gives mask 2 and the word 6. The axis must be a single bit, which is
// why 3 fails with error 31. The last value is cut after its test: 0.9 is stored as 0 but 2 is out
// of range.
TEST(Notch, PositionsAndCyclicChecks) {
    expect_cases({
        {"notch(2, var7, 1)", {140, 2, 2, 6, 1}, {}},
        {"notch(8, 1650, 0.9)", {140, 0, 8, 1650, 0}, {}},
        {"notch(3, 1, 1)", {}, {31}},
        {"notch(var1, 1, 1)", {}, {29}},
        {"notch(1, 1651, 1)", {}, {9}},
        {"notch(1, 1, var1)", {}, {29}},
        {"notch(1, 1, 2)", {}, {9}},
        {"notch(1, \"x\", 1)", {}, {1}},
        {"notch(1, 1, 1, 1)", {}, {28}},
        // The fourth value is checked like the first before the count fails.
        {"notch(1, 1, 1, 3)", {}, {31}},
        {"notch(1, 1)", {}, {27}},
        {"notch(1 1, 1)", {}, {30}},
    });
}

// The words on and off are stored as 0x55 and 0. The number 1 does not stand for on here, though
// vector4_block accepts it.
TEST(TavoAutostart, OnOffOnly) {
    expect_cases({
        {"tavo_autostart(on)", {163, 0x55}, {}},
        {"tavo_autostart(off)", {163, 0}, {}},
        {"tavo_autostart(1)", {}, {1}},
        {"tavo_autostart(dc)", {}, {1}},
        {"tavo_autostart(on", {}, {11}},
    });
}

// Argument words such as on and ac_ind are errors when they begin a statement. The include line is
// the one row that expects neither a record nor an error.
TEST(StatementStart, ArgumentWordsIncludeLinesAndRejectedWords) {
    expect_cases({
        {"on(1)", {}, {1}},
        {"ac_ind", {}, {1}},
        {"#include \"x.hll\"", {}, {}},
        {"parread(1)", {}, {1}},
        {"clr_cam_table(1)", {}, {1}},
        {"clr_spl_table(1)", {}, {1}},
    });
    // Pass 1 rejects them silently and counts no record.
    for (const char* src : {"parread(1)", "clr_spl_table(1)"}) {
        // The second argument selects the pass. Opcode 0 is the same sign for no record that
        // expect_cases uses.
        StatementResult r = run_statement(src, 1);
        EXPECT_EQ(r.opcode, 0) << src;
        EXPECT_TRUE(r.errors.empty()) << src;
    }
}

}  // namespace
}  // namespace tavoc::test
