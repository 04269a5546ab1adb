// Assignments and table stores through the whole compiler: the records in
// the download file and the diagnostics in the log.
#include <gtest/gtest.h>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

TEST(AssignmentRun, RecordsOfSimpleAssignments) {
    WorkDir dir;
    dir.write("prog.hll",
              "VAR121 = var3 * var4   ; product of two variables\n"
              "var1 = var122\n"
              "\ttable_p(var3) = var4\n"
              "var2 = pos1 / var2\n"
              "table_v(12) = 2.5\n");
    dir.compile("prog");
    std::string lod = dir.read("prog.LOD");
    // The first statement record, byte for byte, right after the initial one.
    EXPECT_EQ(lod.substr(54, 12),
              std::string("\x3E\x05\x00\x00\x00\x00\x02\x00\x03\x00\x78\x00", 12));
    std::vector<Record> records = parse_records(lod);
    std::vector<Record> expected = {
        {35, {0xFFFF}},       {62, {0, 0, 2, 3, 120}}, {24, {0, 0, 121, 0x0000, 0x0000, 0x8000, 0}},
        {54, {0, 0x8002, 3}}, {66, {0, 0, 4, 1, 1}},   {53, {1, 12, 0x0000, 0x0000, 0x0120}},
    };
    EXPECT_EQ(records, expected);
}

// A statement with errors emits nothing, every error is logged, and the
// next line compiles.
TEST(AssignmentRun, ErrorsEmitNothingAndCompilationGoesOn) {
    WorkDir dir;
    dir.write("prog.hll",
              "var1 = -var2 ^ 70000\n"
              "var1 = 1 / 0\n"
              "var3 = 5\n");
    dir.compile("prog");
    std::vector<Record> records = parse_records(dir.read("prog.LOD"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], (Record{22, {0, 0, 2, 0x0000, 0x0000, 0x0220}}));
    std::string log = dir.read("WINDOWS.TXT");
    size_t first = log.find(" ***ERROR: Invalid expression.");
    size_t second = log.find(" ***ERROR: Number out of range.");
    size_t third = log.find(" ***ERROR: Cannot divide by zero.");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_NE(third, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

}  // namespace
}  // namespace tavoc::test
