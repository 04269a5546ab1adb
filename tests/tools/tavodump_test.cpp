// The download-file inspector: verification of header and records, the
// text and JSON output, the record names, and the installed program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "compile/pass_context.h"
#include "core/context.h"
#include "core/output.h"
#include "lang/statements.h"
#include "lod_dump.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

// Writes a download file through the compiler's own record writer.
std::string build_lod(const std::vector<Record>& records) {
    // The header goes out first to hold its place, the records follow, and the header is written
    // again at the end, when all records are known. The result is read back as bytes, so tests can
    // damage copies of it.
    PassContext ctx;
    init_header(ctx);
    ctx.download = tmpfile();
    write_header(ctx);
    for (const Record& r : records) {
        // Starting from an empty instruction keeps words of the previous record out of this one.
        ctx.cur = Instruction{};
        ctx.cur.hllcode = r.opcode;
        ctx.cur.set_arg_count(static_cast<int>(r.words.size()));
        // Arguments are numbered from 1, so words[0] becomes argument 1.
        for (size_t k = 0; k < r.words.size(); ++k)
            ctx.cur.set(static_cast<int>(k) + 1, r.words[k]);
        ++ctx.instruction_counter;
        write_record(ctx);
    }
    // Must come after the last record. A header whose count and checksum are both still zero is
    // what RejectsBadFiles expects to see reported as a run that did not finish.
    rewrite_header(ctx);
    // A stream that was written to has to be flushed or repositioned before it is read; then
    // reading starts from the first header byte.
    fflush(ctx.download);
    rewind(ctx.download);
    std::string bytes;
    // An int, not a char, so that a byte FF, as in the word FFFF, is not taken for EOF.
    int c;
    while ((c = fgetc(ctx.download)) != EOF) bytes += static_cast<char>(c);
    fclose(ctx.download);
    return bytes;
}

// Opcode and words of each record, starting with the opcode 35 record a valid file must begin
// with. The linear record stops after its mask: the file still parses, and the complaint about the
// absent group of values appears only in the decoded text.
const std::vector<Record> kProgram = {
    {35, {0x0001}},
    {5, {186, 0x0001}},  // linear
    {24, {0, 0, 1, 0, 0, 0x8000, 0}},
    {5, {167, 3}},               // gear_off / cam_off share the code
    {53, {1, 7, 0, 0, 0x0120}},  // table_v(7) = 2.5
    {29, {}},
};

TEST(Tavodump, ValidFileText) {
    std::string lod = build_lod(kProgram);
    tavodump::LodFile f;
    std::string error;
    ASSERT_TRUE(tavodump::parse_lod(lod, f, error)) << error;
    EXPECT_EQ(f.header.record_count, 6u);
    // Two for each of the six records, its opcode and its count, plus the words: 12 + 17 = 29. The
    // checksum printed below is the sum of opcodes and words without the counts: 151 + 33423 =
    // 33574, or 8326h.
    EXPECT_EQ(f.program_size, 2 * 6 + 1 + 2 + 7 + 2 + 5);
    // Each record under its line of words, decoded from the statement table.
    EXPECT_EQ(tavodump::format_text(f),
              "signature  11 22 33 44 55 66 12 34\n"
              "version    5.0\n"
              "records    6\n"
              "checksum   00008326h\n"
              "size       29 words\n"
              "\n"
              "addr   opcode  name                            words\n"
              "$0000   35 23  plc_program address             0001\n"
              "               plc program = $0001\n"
              "$0001    5 05  linearmove/linear_move_s/linear 00BA 0001\n"
              "               mask = 1 (axis 1)\n"
              "               ! the record ends after 0 of its 1 groups of values\n"
              "$0002   24 18  var = var + const               0000 0000 0001 0000 0000 8000 0000\n"
              "               v = var2, constant = 0, destination = var1\n"
              "$0003    5 05  gear_off/cam_off                00A7 0003\n"
              "               n = 3\n"
              "$0004   53 35  table_v(index) = const          0001 0007 0000 0000 0120\n"
              "               table = table_v, index = 7, constant = 2.5\n"
              "$0005   29 1D  end_program/end\n");
}

TEST(Tavodump, JsonShape) {
    // An address of FFFF, a command code and an opcode no statement writes: all three pass
    // parse_lod, since the file is well formed, and the last two carry an "error" of their own in
    // the output.
    std::string lod = build_lod({{35, {0xFFFF}}, {5, {999}}, {200, {}}});
    tavodump::LodFile f;
    std::string error;
    ASSERT_TRUE(tavodump::parse_lod(lod, f, error)) << error;
    // Here the size is 2 * 3 + 2 = 8, and the checksum is 35 + 65535 + 5 + 999 + 200 = 66774.
    EXPECT_EQ(tavodump::format_json(f),
              "{\n"
              "  \"signature\": \"11 22 33 44 55 66 12 34\",\n"
              "  \"version\": {\"major\": 5, \"minor\": 0},\n"
              "  \"record_count\": 3,\n"
              "  \"checksum\": 66774,\n"
              "  \"program_size\": 8,\n"
              "  \"records\": [\n"
              "    {\"address\": 0, \"opcode\": 35, \"name\": \"plc_program address\", "
              "\"words\": [\"FFFF\"], \"fields\": [{\"name\": \"plc program\", \"word\": 1, "
              "\"words\": 1, \"raw\": 65535, \"value\": \"none (FFFF)\"}]},\n"
              "    {\"address\": 1, \"opcode\": 5, \"name\": \"unknown command 999\", "
              "\"words\": [\"03E7\"], \"error\": \"no statement writes this command code\"},\n"
              "    {\"address\": 2, \"opcode\": 200, \"name\": \"unknown\", \"words\": [], "
              "\"error\": \"no statement writes this opcode\"}\n"
              "  ]\n"
              "}\n");
}

TEST(Tavodump, RejectsBadFiles) {
    const std::string good = build_lod(kProgram);
    // Both helpers change a copy, so each case differs from the good file only in the damage it
    // names.
    auto with_byte = [&](size_t at, char v) {
        std::string s = good;
        s[at] = v;
        return s;
    };
    // Stores the value low byte first. The cases use it at offset 8 for the record count and at
    // offset 12 for the checksum.
    auto with_u32 = [&](size_t at, uint32_t v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    const size_t last_record = good.size() - 2;  // the END record: opcode and count 0
    // Offset 50 + 4 + 2 skips the header, the first record (opcode, count, one word) and the
    // second's opcode and count. Some cases break several rules, so their messages also fix the
    // order of checks: a dropped record is reported by its count, not the checksum, and a bare
    // header by its absent first record, not by its count of 6.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"flipped word byte", with_byte(50 + 4 + 2, '\x01'), "checksum"},
        {"flipped opcode", with_byte(last_record, '\x1C'), "checksum"},
        {"cut-off end", good.substr(0, good.size() - 3), "runs past the end"},
        {"cut after an opcode", good.substr(0, last_record + 1), "cut off after its opcode"},
        {"cut inside the header", good.substr(0, 49), "shorter than the 50-byte header"},
        {"bad signature", with_byte(3, '\x45'), "bad signature 11 22 33 45"},
        {"other version", with_byte(16, '\x04'), "unsupported version 4.0"},
        {"bad fill", with_byte(30, '\0'), "fill byte at offset 30"},
        {"record missing", good.substr(0, last_record), "record count 6 does not match the 5"},
        {"count too high", with_u32(8, 7), "record count 7"},
        {"unfinished run", with_u32(12, 0).replace(8, 4, std::string(4, '\0')), "did not finish"},
        {"no records", good.substr(0, 50), "initial record is missing"},
        {"no initial record", build_lod({{5, {186}}}), "first record has opcode 5"},
    };
    for (const Case& c : cases) {
        tavodump::LodFile f;
        std::string error;
        EXPECT_FALSE(tavodump::parse_lod(c.bytes, f, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(Tavodump, NamesComeFromTheLanguageTables) {
    // For opcode 5 the first word is a command code that selects the name. A record of opcode 5
    // without words must give an empty name, so the count has to be looked at before the first
    // word is read.
    struct Case {
        int opcode;
        std::vector<uint16_t> words;
        const char* name;
    } cases[] = {
        {5, {116}, "kilim/kilimit"},
        {5, {174}, "relmove/rel_axmove_slave"},
        {5, {136}, "outp_time"},
        {5, {180}, "inp_state"},
        {5, {163}, "tavo_autostart"},
        {5, {94}, ""},  // parread compiles to nothing
        {5, {}, ""},
        {16, {}, "if"},
        {17, {}, "if"},
        {31, {}, "ret"},
        {27, {}, "wait_until_rtc"},
        {28, {}, "run_m_program"},
        {33, {}, "stop_all_m_program"},
        {103, {}, "pslew_reset"},
        {41, {}, "int_reg_clr"},
        {49, {}, "outp_on"},
        {82, {}, "cprintstr"},
        {89, {}, "prints"},
        {91, {}, "input"},
        {62, {}, "var = var * var"},
        {80, {}, "var = arctan(var)"},
        {52, {0, 0, 0, 5, 2}, "var = table_p(index)"},
        {54, {1, 0x8002, 3}, "table_v(index) = var"},
        {7, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lang::record_name(c.opcode, c.words.data(), static_cast<int>(c.words.size())),
                  c.name)
            << "opcode " << c.opcode;
}

TEST(Tavodump, ProgramExitStatus) {
    WorkDir dir;
    std::string lod = build_lod(kProgram);
    dir.write("good.LOD", lod);
    // Without the last byte the final record keeps its opcode but loses its count, so the error
    // has to name record $0005.
    dir.write("bad.LOD", lod.substr(0, lod.size() - 1));
    // The command runs in the process's own directory, while dir.read looks in the WorkDir; the
    // relative names work only as long as the two are the same. Each run overwrites out.txt and
    // err.txt, so they must be read before the next one.
    auto run = [&](const std::string& args) {
        std::string cmd = std::string(TAVODUMP_BINARY) + " " + args + " >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        // system returns a wait status, not the exit code itself; a program ended by a signal
        // gives -1 and matches none of the expected values.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("good.LOD"), 0);
    EXPECT_EQ(dir.read("out.txt").rfind("signature  11 22 33 44 55 66 12 34\n", 0), 0u);
    EXPECT_EQ(run("--json good.LOD"), 0);
    EXPECT_EQ(dir.read("out.txt").rfind("{\n  \"signature\"", 0), 0u);
    EXPECT_EQ(run("bad.LOD"), 1);
    // A file that fails verification produces no partial dump on standard output.
    EXPECT_EQ(dir.read("out.txt"), "");
    EXPECT_NE(dir.read("err.txt").find("tavodump: bad.LOD: record $0005"), std::string::npos);
    EXPECT_EQ(run("missing.LOD"), 1);
    EXPECT_EQ(dir.read("err.txt"), "tavodump: missing.LOD: cannot read the file\n");
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("--bogus good.LOD"), 2);
}

// tavodump --source on every example: every record stands under the
// statement it came from, and the statements come in source order.
TEST(Tavodump, SourceInterleavesEveryExample) {
    namespace fs = std::filesystem;
    const fs::path examples = fs::path(TAVOC_SOURCE_DIR) / "examples";
    int seen = 0;
    for (const auto& e : fs::directory_iterator(examples)) {
        if (e.path().extension() != ".hll") continue;
        WorkDir dir;
        // The whole tree is copied, not just the one source, so that files an example includes are
        // found beside it.
        fs::copy(examples, dir.path(), fs::copy_options::recursive);
        const std::string stem = e.path().stem().string();
        SCOPED_TRACE(stem);
        ASSERT_EQ(dir.compile(stem), 0);
        const std::string cmd = std::string(TAVODUMP_BINARY) + " --source " + stem + ".hll " +
                                stem + ".LOD >out.txt 2>err.txt";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << dir.read("err.txt");
        const std::string out = dir.read("out.txt");
        EXPECT_EQ(out.find("! the source compiles to other words"), std::string::npos);
        // A line indented by 15 blanks that starts with '!' is how the text output reports a
        // record it cannot decode, as in ValidFileText.
        EXPECT_EQ(out.find("\n               ! "), std::string::npos)
            << "a record that does not decode";
        // Every record after the initial one follows a "file:line: statement" line.
        tavodump::LodFile lod;
        std::string error;
        ASSERT_TRUE(tavodump::parse_lod(dir.read(stem + ".LOD"), lod, error));
        size_t at = 0;
        int last_line = 0;
        std::string last_file;
        // Starts at 1 because record 0, the initial record, has no statement above it.
        for (size_t r = 1; r < lod.records.size(); ++r) {
            char head[16];
            // Record 26, for example, is looked for as a line that starts with '$001A '.
            snprintf(head, sizeof head, "\n$%04X ", static_cast<unsigned>(r));
            const size_t rec = out.find(head, at);
            ASSERT_NE(rec, std::string::npos) << head;
            // The next search begins behind this match, so the records must appear in ascending
            // order, not merely be present.
            at = rec + 1;
        }
        // Only headings from the example's own source are followed. Line numbers of an included
        // file start again and would break the rising order.
        for (size_t p = out.find("\n" + stem + ".hll:"); p != std::string::npos;
             p = out.find("\n" + stem + ".hll:", p + 1)) {
            // The 6 skips the newline and the five characters of '.hll:'. stoi then reads the
            // digits and stops at the colon after them.
            const int line = std::stoi(out.substr(p + stem.size() + 6));
            EXPECT_GT(line, last_line);
            last_line = line;
        }
        EXPECT_GT(last_line, 0);
        ++seen;
    }
    // Without this a wrong or empty examples directory would pass with nothing checked.
    EXPECT_GE(seen, 3);
}

TEST(Tavodump, DiffShowsTheChangedRecords) {
    WorkDir dir;
    // The two programs differ in the position of the axmove, 1000 against 2000, and in one added
    // assignment before the last statement.
    dir.write("a.hll",
              "plc_program:\nend\nm:\n axmove(1, 0.5, 1000, 1)\n delay(100)\n"
              " var1 = var2 + 1\nend\n");
    dir.write("b.hll",
              "plc_program:\nend\nm:\n axmove(1, 0.5, 2000, 1)\n delay(100)\n"
              " var3 = 5\n var1 = var2 + 1\nend\n");
    ASSERT_EQ(dir.compile("a"), 0);
    dir.write("A.LOD", dir.read("a.LOD"));
    ASSERT_EQ(dir.compile("b"), 0);
    auto run = [&](const std::string& args) {
        std::string cmd = std::string(TAVODUMP_BINARY) + " " + args + " >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The exit status follows diff: 0 for equal files, 1 for a difference, 2 when the comparison
    // cannot be made.
    EXPECT_EQ(run("--diff A.LOD A.LOD"), 0);
    EXPECT_EQ(dir.read("out.txt"), "");
    EXPECT_EQ(run("--diff A.LOD b.LOD"), 1);
    const std::string out = dir.read("out.txt");
    EXPECT_EQ(out.rfind("--- A.LOD\n+++ b.LOD\n", 0), 0u) << out;
    // The changed axmove, the inserted assignment; delay and the last
    // assignment are the same records and are not shown.
    EXPECT_NE(out.find("\n@@ -$0002,1 +$0002,1 @@\n-$0002  axmove  mask = 1 (axis 1); axis 1: "
                       "acceleration = 16384"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("position = 1000 counts"), std::string::npos) << out;
    EXPECT_NE(out.find("\n+$0002  axmove"), std::string::npos) << out;
    EXPECT_NE(out.find("position = 2000 counts"), std::string::npos) << out;
    // A hunk gives address and number of records on each side, so an insertion has 0 on the old
    // side. The insertion moves 'var1 = var2 + 1' from $0004 to $0005, yet it is not shown,
    // because records are matched by content and not by address.
    EXPECT_NE(out.find("\n@@ -$0004,0 +$0004,1 @@\n+$0004  var = const  destination = var3, "
                       "constant = 5\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("delay"), std::string::npos) << out;
    // An unreadable file gives 2 here, where a plain dump of one gives 1, since with --diff the 1
    // already means that the files differ.
    EXPECT_EQ(run("--diff A.LOD missing.LOD"), 2);
    EXPECT_EQ(dir.read("err.txt"), "tavodump: missing.LOD: cannot read the file\n");
    EXPECT_EQ(run("--diff A.LOD"), 2);
    EXPECT_EQ(run("--source"), 2);
    EXPECT_EQ(run("--source nosuch.hll A.LOD"), 1);
}

}  // namespace
}  // namespace tavoc::test
