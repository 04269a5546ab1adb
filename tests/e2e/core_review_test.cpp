// Whole runs on sources with records: the listing entries of records and
// errors in their order, the header totals, and statements laid out over
// lines in different ways.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/capture_stderr.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

// Compiles short assignments, each run in its own WorkDir, and checks the listing text, the record
// count and checksum in the download header, and the log summary. The expected numbers build on
// the initial record, which comes before the assignments: there is one more record than there are
// assignments, and the program size starts at three words. The last test compiles a name that has
// no source and looks only at the logged message.
TEST(CoreReview, ListingShowsRecordsAfterTheirLineAndErrorsInPlace) {
    WorkDir dir;
    dir.write("prog.hll", "var1 = var2 pos1 var3 = 1\nvar3 = var4\n");
    dir.compile("prog");
    // Record $0001 stands before the error because var1 = var2 was already complete when pos1 was
    // met. The size is 3 + 2 * 9 = 21 words.
    EXPECT_EQ(dir.listing("prog.LST"),
              "\f Page 1 \t prog.HLL \t DATE\n\n\n"
              "    $0000\n     0023\n     0001\n     FFFF\n"
              "   1    1: var1 = var2 pos1 var3 = 1\n"
              "    $0001\n     0018\n     0007\n     0000\n     0000\n     0001\n"
              "     0000\n     0000\n     8000\n     0000\n"
              "                          ^\n"
              " ***ERROR: Syntax error.\n\n"
              "   2    2: var3 = var4\n"
              "    $0002\n     0018\n     0007\n     0000\n     0000\n     0003\n"
              "     0000\n     0000\n     8000\n     0002\n"
              "\n ***ERROR: PLC program missing\n"
              "\n    2 lines of TAVO instructions\n    0 Warnings\n    2 Errors\n"
              "\n\n Program size = 21 words\n Program checksum = 20058h\n");
    std::string lod = dir.read("prog.LOD");
    // The three records are the initial one, var1 = var2 and var3 = var4; var3 = 1, behind the
    // syntax error, adds none.
    EXPECT_EQ(header_u32(lod, 8), 3u);
    // 23 + FFFF, then each record's opcode and words.
    EXPECT_EQ(header_u32(lod, 12), 0x23u + 0xFFFF + (0x18 + 1 + 0x8000) + (0x18 + 3 + 0x8000 + 2));
    EXPECT_EQ(dir.markers(), "EO");
}

TEST(CoreReview, StatementsCompileTheSameWhateverTheirLines) {
    const char* layouts[] = {
        "var1 = 5\nvar2 = var3\nvar4 = 7\n",
        "var1 = 5 var2 = var3 var4 = 7\n",
        "var1\n=\n5 var2 =\n\n  var3\tvar4 = ; comment\n 7",
    };
    std::string first;
    for (const char* src : layouts) {
        WorkDir dir;
        dir.write("prog.hll", src);
        dir.compile("prog");
        std::string lod = dir.read("prog.LOD");
        EXPECT_EQ(parse_records(lod).size(), 4u) << src;
        // The layout with one statement per line sets the reference bytes, and the other two must
        // match them in full, header included.
        if (first.empty()) first = lod;
        EXPECT_EQ(lod, first) << src;
    }
}

TEST(CoreReview, RecordCountAndSummaryOfTenStatements) {
    WorkDir dir;
    std::string src;
    for (int i = 1; i <= 10; ++i)
        src += "var" + std::to_string(i) + " = var" + std::to_string(i + 1) + "\n";
    dir.write("prog.hll", src);
    dir.compile("prog");
    std::string lod = dir.read("prog.LOD");
    EXPECT_EQ(header_u32(lod, 8), 11u);
    EXPECT_EQ(parse_records(lod).size(), 11u);
    std::string log = dir.read("WINDOWS.TXT");
    // The count is right-aligned in five columns, so the search text includes the line feed and
    // the three blanks before 10.
    EXPECT_NE(log.find("\n   10 lines of TAVO instructions\n"), std::string::npos) << log;
    // Each record holds 7 words: the initial 3 words plus 10 times 9.
    EXPECT_NE(log.find("\n\n Program size = 93 words\n"), std::string::npos) << log;
}

// Reporting on the terminal as well must not shorten what the log keeps.
TEST(CoreReview, TerminalReportsLeaveLongLogMessagesWhole) {
    WorkDir dir;
    std::string name(1500, 'n');
    // The variable belongs to the whole process, so it is unset again below before other tests
    // run.
    setenv("TAVOC_DIAGNOSTICS", "gcc", 1);
    {
        CaptureStderr err;
        dir.compile(name);
    }
    unsetenv("TAVOC_DIAGNOSTICS");
    std::string log = dir.read("WINDOWS.TXT");
    EXPECT_NE(log.find("\n ERROR: " + name + ".HLL file not found!\n\n"), std::string::npos);
}

}  // namespace
}  // namespace tavoc::test
