// Servo, motor and table statements in whole compiler runs: the records in
// the download file and the handling of a failing statement in a line.
#include <gtest/gtest.h>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

TEST(ServoRun, RecordsOfSettingStatements) {
    WorkDir dir;
    dir.write("prog.hll",
              "ctrl(1, 100, 200, 300, 400) ; gains\n"
              "cam_pos(2, 1, -1, 5, var4) velmode(1,\n"
              "  2)\n"
              "curr_limit(5, 100, 150) encod_mag(1, 1, 1, 1)\n"
              "PWM_FREQ(5, 20000, 10000)\n"
              "cubic_int(var1, 1, var3, 1)\n");
    dir.compile("prog");
    const std::string lod = dir.read("prog.LOD");
    const std::vector<Record> expected = {
        {35, {0xFFFF}},
        {5, {98, 1, 0, 100, 200, 300, 400}},
        {5, {165, 2, 1, 4, 0xFFFF, 0xFFFF, 5, 3}},
        {5, {112, 1, 0, 0, 2}},
        // curr_limit fails, and the rest of its line (encod_mag) is skipped.
        {5, {127, 15, 63, 1, 127, 2}},
        {5, {177, 5, 0, 1, 2, 1}},
    };
    EXPECT_EQ(parse_records(lod), expected);
    EXPECT_EQ(header_u32(lod, 8), expected.size());
    const std::string log = dir.read("WINDOWS.TXT");
    EXPECT_NE(log.find(" ***ERROR: Number out of range.\n"), std::string::npos);
    EXPECT_NE(log.find("PLC program missing"), std::string::npos);
    EXPECT_NE(log.find("    2 Errors\n"), std::string::npos);
}

}  // namespace
}  // namespace tavoc::test
