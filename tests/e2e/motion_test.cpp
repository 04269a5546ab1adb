// End-to-end: how a planned move's warning, its note and the jerk line
// appear in the listing and the log, byte for byte.
#include <gtest/gtest.h>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

TEST(MotionRun, WarningNoteAndJerkLineInListingAndLog) {
    WorkDir dir;
    dir.write("prog.hll",
              "linear(1, 0, 0, 500, 1.0, 1000, 2.0)\n"
              "axmove(1, 1, 2) axmove(1, 1, 2, 3)\n");
    EXPECT_EQ(dir.compile("prog"), 0);
    // The note ends in the single bytes 0xE6 and 0xFD; the jerk line follows in the listing
    // only, before the record.
    const std::string listed = "   1    1: linear(1, 0, 0, 500, 1.0, 1000, 2.0)\n" +
                               std::string(43, ' ') +
                               "^\n"
                               " ***WARNING: Acceleration exceeds numerical range.\n"
                               "     New Acc. =  0.001968 * 1.000000 (counts/200\xE6s)\xFD\n"
                               "       Jerk  = 0.00000400130 (counts/200\xE6s^3)\n"
                               "    $0001\n     0005\n     0015\n     00BA\n     0001\n     01EB\n";
    std::string listing = dir.listing("prog.LST");
    EXPECT_NE(listing.find(listed), std::string::npos) << listing;
    // The count error stops at ")" and the rest of the line is discarded.
    const std::string count_error = "   2    2: axmove(1, 1, 2) axmove(1, 1, 2, 3)\n" +
                                    std::string(25, ' ') + "^\n ***ERROR: Too Few Arguments.\n\n";
    EXPECT_NE(listing.find(count_error), std::string::npos) << listing;

    const std::string logged = "     linear(1, 0, 0, 500, 1.0, 1000, 2.0)\n" +
                               std::string(37, ' ') +
                               "^\n"
                               " ***WARNING: Acceleration exceeds numerical range.\n"
                               "     New Acc. =  0.001968 * 1.000000 (counts/200\xE6s)\xFD\n"
                               "\n----------------------------------\n\n"
                               "     axmove(1, 1, 2) axmove(1, 1, 2, 3)\n";
    std::string log = dir.read("WINDOWS.TXT");
    EXPECT_NE(log.find(logged), std::string::npos) << log;
    EXPECT_NE(log.find("    1 Warnings\n    2 Errors\n"), std::string::npos);
    EXPECT_EQ(dir.markers(), "EWO");
}

TEST(MotionRun, StatementSpreadOverLinesCompilesAsOne) {
    WorkDir dir;
    dir.write("prog.hll", "gear_pos(1, 2,\n  2,\n  1000) reset_vars()\n");
    dir.compile("prog");
    std::vector<Record> records = parse_records(dir.read("prog.LOD"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1], (Record{5, {157, 1, 2, 0, 256, 1000, 0}}));
    EXPECT_EQ(records[2], (Record{5, {169}}));
}

}  // namespace
}  // namespace tavoc::test
