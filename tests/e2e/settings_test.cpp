// Whole runs with setting, console and I/O statements: the records written,
// the options file of the user's configuration, and both passes agreeing on
// the statements that are rejected.
#include <gtest/gtest.h>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

// Builds the bytes of a registry export in UTF-16 little endian: the mark FF FE, then each
// character followed by a zero high byte, which suits the ASCII text passed here.
std::string utf16le_crlf(const std::string& s) {
    std::string out = "\xFF\xFE";
    for (char c : s) {
        // A newline becomes 0D 00 0A 00. The explicit length 2 keeps the zero byte, where a plain
        // C string would end.
        if (c == '\n') out += std::string("\r\0", 2);
        out += c;
        out += '\0';
    }
    return out;
}

// outp_on(258) is rejected and leaves no record. The others show how values are stored: -2 as low
// word 0xFFFE, then high word 0xFFFF; 300 as 44 and 1, since 44 + 1 * 256 = 300; and the character
// 0xE9 sign-extended to 0xFFE9.
TEST(Settings, RecordsAndRejectedWordsInAWholeRun) {
    WorkDir dir;
    dir.write("prog.hll",
              "start(3)\n"
              "parread(1)\n"
              "outp_on(258)\n"
              "cprintstr(\"\xE9\") print(-2)\n"
              "en_enchlt(1, 1, 300)\n");
    dir.compile("prog");
    std::string lod = dir.read("prog.LOD");
    std::vector<Record> recs = parse_records(lod);
    const std::vector<Record> want = {
        {35, {0xFFFF}},
        {5, {109, 3}},
        {49, {2, 1}},
        {82, {1, 0xFFE9}},
        {90, {0, 0xFFFE, 0xFFFF}},
        {5, {88, 1, 1, 44, 1}},
    };
    EXPECT_EQ(recs, want);
    EXPECT_EQ(header_u32(lod, 8), want.size());
    std::string lst = dir.listing("prog.LST");
    // Record 82 in hexadecimal: its code 0x52, the word count 2, then the two words.
    EXPECT_NE(lst.find("     0052\n     0002\n     0001\n     FFE9\n"), std::string::npos) << lst;
    EXPECT_NE(lst.find("***ERROR: Syntax error."), std::string::npos);
    EXPECT_EQ(dir.markers(), "EO");
}

// The options have to be in place before the compile. outp_on(7) adds no record, and the log must
// show that a comma was expected.
TEST(Settings, OptionsFromTheUsersRegistryExport) {
    WorkDir dir;
    dir.write_options(
        utf16le_crlf("Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_CURRENT_USER\\Software\\Orvik]\n"
                     "\"Acc4\"=dword:00000001\n"));
    dir.write("prog.hll", "outp_off(1, 2)\ninp_state(1, 2, 3, 4)\noutp_on(7)\n");
    dir.compile("prog");
    std::vector<Record> recs = parse_records(dir.read("prog.LOD"));
    const std::vector<Record> want = {
        {35, {0xFFFF}},
        {50, {1, 0, 2, 0}},
        {5, {180, 1, 0, 2, 0, 3, 0, 4, 0}},
    };
    EXPECT_EQ(recs, want);
    EXPECT_NE(dir.read("WINDOWS.TXT").find(" ',' Expected"), std::string::npos);
}

// Both strings, of 300 and 120 characters, are refused without a record, while stop(1) on the line
// after them still gets its own.
TEST(Settings, OverlongStringIsAnErrorAndTheNextLineCompiles) {
    WorkDir dir;
    dir.write("prog.hll", "prints(\"" + std::string(300, 'x') +
                              "\")\n"
                              "cprintstrxy(1, 2, \"" +
                              std::string(120, 'y') +
                              "\")\n"
                              "stop(1)\n");
    dir.compile("prog");
    std::vector<Record> recs = parse_records(dir.read("prog.LOD"));
    const std::vector<Record> want = {{35, {0xFFFF}}, {5, {110, 1}}};
    EXPECT_EQ(recs, want);
    std::string log = dir.read("WINDOWS.TXT");
    size_t first = log.find("***ERROR: Too Many Arguments.");
    ASSERT_NE(first, std::string::npos);
    // Searching from first + 1 demands a second message, one for each string.
    EXPECT_NE(log.find("***ERROR: Too Many Arguments.", first + 1), std::string::npos);
}

}  // namespace
}  // namespace tavoc::test
