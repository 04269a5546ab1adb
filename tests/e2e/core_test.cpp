// End-to-end runs of the compiler on small sources: exact download file,
// listing, log and markers.
#include <gtest/gtest.h>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

const char kBanner[] =
    "\n Halvern, Inc.\n Orvik TAVO Compiler, Version 5.000\n\n"
    "----------------------------------\n\n";

TEST(Core, EmptySourceGivesInitialRecordAndMissingPlc) {
    WorkDir dir;
    dir.write("prog.hll", "");
    EXPECT_EQ(dir.compile("prog"), 0);
    std::string lod = dir.read("prog.LOD");
    ASSERT_EQ(lod.size(), 54u);
    const std::string head("\x11\x22\x33\x44\x55\x66\x12\x34\x01\x00\x00\x00\x22\x00\x01\x00"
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

}  // namespace
}  // namespace tavoc::test
