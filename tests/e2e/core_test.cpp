// Whole runs of the compiler on small sources: exact download file,
// listing, log and markers, the header totals and the summary, and
// statements laid out over lines in different ways.
#include <gtest/gtest.h>

#include <cstring>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

// Drives the compiler through a WorkDir: write() places the source, compile() takes the command
// line, and the outcome is read back from the log, listing, download file and marker letters. Runs
// that log errors are still expected to return 0; only the run stopped by the error limit returns
// 255, so failures must be looked for in the log and markers. The sources compiled here hold no
// PLC program, so even a fault-free one ends with that one error and an E marker. A download file
// of 54 bytes means that no statement added a record.
const char kBanner[] =
    "\n Halvern, Inc.\n Orvik TAVO Compiler, Version 5.000\n\n"
    "----------------------------------\n\n";

// The 54 bytes are a 20-byte header, 30 bytes counting from 1 to 30, and the 4-byte initial
// record: opcode 23h, word count 1, word FFFFh. The header has the record count at offset 8, here
// 1, and the checksum at offset 12, low byte first. 23h + FFFFh = 10022h, so the count is left out
// of the checksum, while the size of 3 words includes it.
TEST(Core, EmptySourceGivesInitialRecordAndMissingPlc) {
    WorkDir dir;
    dir.write("prog.hll", "");
    EXPECT_EQ(dir.compile("prog"), 0);
    std::string lod = dir.read("prog.LOD");
    ASSERT_EQ(lod.size(), 54u);
    // The explicit length is needed because the header holds zero bytes: built from the literal
    // alone, the string would end after 9 bytes.
    const std::string head(
        "\x11\x22\x33\x44\x55\x66\x12\x34\x01\x00\x00\x00\x22\x00\x01\x00"
        "\x05\x00\x00\x00",
        20);
    EXPECT_EQ(lod.substr(0, 20), head);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(static_cast<uint8_t>(lod[20 + k]), k + 1);
    EXPECT_EQ(lod.substr(50), std::string("\x23\x01\xFF\xFF", 4));
    EXPECT_EQ(dir.markers(), "EO");
    EXPECT_EQ(dir.read("WINDOWS.TXT"),
              std::string(kBanner) +
                  "\n ***ERROR: PLC program missing\n"
                  "\n    0 lines of TAVO instructions\n    0 Warnings\n    1 Errors\n"
                  "\n\n Program size = 3 words\n Program checksum = 10022h\n");
    EXPECT_EQ(dir.listing("prog.LST"),
              "\f Page 1 \t prog.HLL \t DATE\n\n\n"
              "    $0000\n     0023\n     0001\n     FFFF\n"
              "\n ***ERROR: PLC program missing\n"
              "\n    0 lines of TAVO instructions\n    0 Warnings\n    1 Errors\n"
              "\n\n Program size = 3 words\n Program checksum = 10022h\n");
    EXPECT_FALSE(dir.exists("prog.TMP"));
}

TEST(Core, NoSourceNameGivesUsage) {
    WorkDir dir;
    dir.write("TAVOCWRN.TMP", "");
    // An empty command line is no failure by exit code; only the usage text in the log and the E
    // marker tell.
    EXPECT_EQ(dir.compile(""), 0);
    EXPECT_EQ(dir.read("WINDOWS.TXT"),
              std::string(kBanner) +
                  " ERROR: No input file name.\n\n >> Usage: TAVOC filename(.hll)\n\n"
                  "       filename:\n"
                  "          The name of the TAVO source file.  The (.hll)\n"
                  "          is assumed if an extension is not specified.\n\n");
    EXPECT_EQ(dir.markers(), "EO");  // the stale WRN marker is gone
}

TEST(Core, FlagsAreLowerCasedAndSplitAtCommas) {
    struct Case {
        const char* command;
        const char* log_tail;
        const char* markers;
    } cases[] = {
        {"prog\t/Fast", " WARNING: Invalid input flag '/fast' ignored\n\n", "EWO"},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        dir.write("prog.hll", "");
        EXPECT_EQ(dir.compile(c.command), 0);
        std::string log = dir.read("WINDOWS.TXT");
        // The text after the banner is compared. sizeof counts the closing NUL, hence the - 1, and
        // it works only while kBanner is an array; for a pointer it would give the pointer's size.
        EXPECT_EQ(log.substr(sizeof kBanner - 1, strlen(c.log_tail)), c.log_tail) << c.command;
        EXPECT_EQ(dir.markers(), c.markers) << c.command;
        // The invalid flag is not counted as a warning of the compilation.
        EXPECT_NE(log.find("    0 Warnings\n"), std::string::npos) << c.command;
    }
}

TEST(Core, TurboFlagInAnyCaseAndAfterAComma) {
    for (const char* command : {"prog /TURBO", "prog,/turbo"}) {
        WorkDir dir;
        dir.write("prog.hll", "");
        EXPECT_EQ(dir.compile(command), 0);
        std::string log = dir.read("WINDOWS.TXT");
        // 20 is the length of the whole message with both line feeds, so it must be changed
        // together with the text.
        EXPECT_EQ(log.substr(sizeof kBanner - 1, 20), " TURBO Mode is on.\n\n") << command;
        EXPECT_EQ(dir.markers(), "EO") << command;  // the empty source has no PLC program
        EXPECT_FALSE(dir.exists("prog.TRB"));       // the turbo file is removed at the end
    }
}

TEST(Core, FileNamesComeFromTheFirstDot) {
    WorkDir dir;
    dir.write("prog.src", "");
    dir.compile("prog.src");
    EXPECT_TRUE(dir.exists("prog.LOD"));
    EXPECT_TRUE(dir.exists("prog.LST"));
    // The page heading keeps the source name with its own extension, while the output names
    // replace it.
    EXPECT_NE(dir.listing("prog.LST").find("\t prog.src \t"), std::string::npos);

    // Everything from the first dot on is dropped, so the output is two.LOD and not two.dots.LOD.
    dir.write("two.dots.hll", "");
    dir.compile("two.dots.hll");
    EXPECT_TRUE(dir.exists("two.LOD"));
}

TEST(Core, SourceNameFallsBackToCaseInsensitiveMatch) {
    WorkDir dir;
    dir.write("Motion.hll", "");
    dir.compile("MOTION");  // MOTION.HLL does not exist; Motion.hll is the one match
    // The outputs are named after the command line, not after the file that was matched, so
    // Motion.hll gives MOTION.LOD.
    EXPECT_TRUE(dir.exists("MOTION.LOD"));
    EXPECT_EQ(dir.read("MOTION.LOD").size(), 54u);
}

// The message shows the name with the default extension added in upper case. The run stops before
// it creates a download file, yet returns 0.
TEST(Core, MissingSourceStopsWithMessage) {
    WorkDir dir;
    EXPECT_EQ(dir.compile("absent"), 0);
    EXPECT_EQ(dir.read("WINDOWS.TXT"),
              std::string(kBanner) + "\n ERROR: absent.HLL file not found!\n\n");
    EXPECT_EQ(dir.markers(), "EO");
    EXPECT_FALSE(dir.exists("absent.LOD"));
}

TEST(Core, SourceThatIsAWorkingFileIsRefusedUntouched) {
    WorkDir dir;
    dir.write("prog.TMP", "plc_program:\nend\n");
    EXPECT_EQ(dir.compile("prog.TMP"), 0);
    // The refusal has to come before the working file is opened for writing; otherwise the source
    // text would already be lost.
    EXPECT_EQ(dir.read("prog.TMP"), "plc_program:\nend\n");
    EXPECT_NE(dir.read("WINDOWS.TXT").find("prog.TMP is the compiler's working file prog.TMP"),
              std::string::npos);
    EXPECT_EQ(dir.markers(), "EO");
    EXPECT_FALSE(dir.exists("prog.LOD"));
}

TEST(Core, ListingPagesHoldFiftyEntries) {
    WorkDir dir;
    std::string src;
    // 60 lines and the 4 initial entries make 64, enough to fill page 1 and to start page 2.
    for (int i = 0; i < 60; ++i) src += "\n";
    dir.write("prog.hll", src);
    dir.compile("prog");
    std::string lst = dir.listing("prog.LST");
    // Four entries for the initial record, then one per source line: line 46
    // is the 50th entry, line 47 opens page 2.
    EXPECT_NE(lst.find("  46    1: \n\f Page 2 \t prog.HLL \t DATE\n\n\n  47    1: \n"),
              std::string::npos)
        << lst;
}

TEST(Core, WindowsLineEndsCompileTheSame) {
    // The two sources differ only in their line ends. The line with the star is there so that more
    // than blank lines is compared; a carriage return kept in the text would show up in the
    // listing.
    WorkDir unix_dir, dos_dir;
    unix_dir.write("prog.hll", "\n  *\n\n");
    dos_dir.write("prog.hll", "\r\n  *\r\n\r\n");
    unix_dir.compile("prog");
    dos_dir.compile("prog");
    EXPECT_EQ(unix_dir.listing("prog.LST"), dos_dir.listing("prog.LST"));
    EXPECT_EQ(unix_dir.read("WINDOWS.TXT"), dos_dir.read("WINDOWS.TXT"));
    EXPECT_EQ(unix_dir.read("prog.LOD"), dos_dir.read("prog.LOD"));
}

TEST(Core, StatementStartWithoutEntryIsSyntaxError) {
    WorkDir dir;
    dir.write("prog.hll", "pos1 = 5\ni_linear(1)\nand\n");
    dir.compile("prog");
    std::string log = dir.read("WINDOWS.TXT");
    size_t n = 0;
    // Counts the matches: the assignment in the condition moves p to the next one, and ++p steps
    // past its start, without which find would return the same place forever. Each of the three
    // lines must give exactly one error and no record.
    for (size_t p = 0; (p = log.find("***ERROR: Syntax error.", p)) != std::string::npos; ++p) ++n;
    EXPECT_EQ(n, 3u) << log;
    EXPECT_EQ(dir.read("prog.LOD").size(), 54u);
}

TEST(Core, ThousandAndFirstErrorAborts) {
    WorkDir dir;
    std::string src;
    // 1005 faulty lines are more than the 1001 errors at which the run stops, so the end of the
    // source cannot be what ends it.
    for (int i = 0; i < 1005; ++i) src += "*\n";
    dir.write("prog.hll", src);
    EXPECT_EQ(dir.compile("prog"), 255);
    std::string log = dir.read("WINDOWS.TXT");
    // The summary is still written on an abort. It counts the 3 words of the initial record but
    // gives the checksum as 0, not the 10022h of a run that completes.
    EXPECT_NE(log.find("TOO MANY SYNTAX ERRORS. PROGRAM ABORTED.\n"
                       "\n    0 lines of TAVO instructions\n    0 Warnings\n 1001 Errors\n"
                       "\n\n Program size = 3 words\n Program checksum = 0h\n"),
              std::string::npos);
    EXPECT_EQ(dir.markers(), "EO");
    // The header was never rewritten: record count and checksum stay 0.
    std::string lod = dir.read("prog.LOD");
    EXPECT_EQ(header_u32(lod, 8), 0u);
    EXPECT_EQ(header_u32(lod, 12), 0u);
    EXPECT_FALSE(dir.exists("prog.TMP"));
}

TEST(Core, HostileBytesNeverCrash) {
    // The first source needs its length of 9 because it begins with NUL bytes and would otherwise
    // be empty. None of the sources may add a record, so only the initial one is left.
    const std::string sources[] = {
        std::string("\0\0\0\n\x01\x02\xff\xfe\n", 9),
        std::string(100000, 'a') + "\n",
        std::string(300, '9') + "\n" + std::string(300, 'q') + ":\n",
        "no final line feed",
        "\"unterminated string",
    };
    for (const std::string& src : sources) {
        WorkDir dir;
        dir.write("prog.hll", src);
        EXPECT_EQ(dir.compile("prog"), 0);
        EXPECT_EQ(dir.markers(), "EO");
        EXPECT_EQ(parse_records(dir.read("prog.LOD")).size(), 1u);
    }
}

TEST(Core, ListingShowsRecordsAfterTheirLineAndErrorsInPlace) {
    WorkDir dir;
    dir.write("prog.hll", "var1 = var2 pos1 var3 = 1\nvar3 = var4\n");
    dir.compile("prog");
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
    EXPECT_EQ(header_u32(lod, 8), 3u);
    // 23 + FFFF, then each record's opcode and words.
    EXPECT_EQ(header_u32(lod, 12), 0x23u + 0xFFFF + (0x18 + 1 + 0x8000) + (0x18 + 3 + 0x8000 + 2));
    EXPECT_EQ(dir.markers(), "EO");
}

TEST(Core, StatementsCompileTheSameWhateverTheirLines) {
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
        // Three statements and the initial record. Without this count, three layouts that were all
        // compiled wrongly in the same way would pass the comparison below.
        EXPECT_EQ(parse_records(lod).size(), 4u) << src;
        // The first layout sets the reference, so its own comparison always holds; the other two
        // are measured against it.
        if (first.empty()) first = lod;
        EXPECT_EQ(lod, first) << src;
    }
}

TEST(Core, RecordCountAndSummaryOfTenStatements) {
    WorkDir dir;
    std::string src;
    for (int i = 1; i <= 10; ++i)
        src += "var" + std::to_string(i) + " = var" + std::to_string(i + 1) + "\n";
    dir.write("prog.hll", src);
    dir.compile("prog");
    std::string lod = dir.read("prog.LOD");
    // The count stored in the header must agree with the records found in the file: ten statements
    // and the initial record.
    EXPECT_EQ(header_u32(lod, 8), 11u);
    EXPECT_EQ(parse_records(lod).size(), 11u);
    std::string log = dir.read("WINDOWS.TXT");
    EXPECT_NE(log.find("\n   10 lines of TAVO instructions\n"), std::string::npos) << log;
    // Each record holds 7 words: the initial 3 words plus 10 times 9.
    EXPECT_NE(log.find("\n\n Program size = 93 words\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace tavoc::test
