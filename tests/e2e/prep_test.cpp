// The prepared source as the compile passes read it, seen in the listing.
#include <gtest/gtest.h>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

TEST(PreparedSource, TurboDirectivesReachTheCompilerAsUnknownWords) {
    WorkDir dir;
    dir.write("prog.hll",
              "PLC_Program:\n  VAR1 = var2 + var3 * var4\n  if (pos1 > 0)\n  endif\nend\n");
    // The exit status is 0 although the listing holds errors, so only the listing shows them.
    EXPECT_EQ(dir.compile("prog /turbo"), 0);
    std::string lst = dir.listing("prog.LST");
    EXPECT_NE(lst.find(": turbo_on()\n          ^\n ***ERROR: Invalid identifier.\n"),
              std::string::npos);
    EXPECT_NE(lst.find(": turbo(0, 0x0)\n          ^\n ***ERROR: Invalid identifier.\n"),
              std::string::npos);
    // The sum takes its right operand from var121, where the source had var3 * var4: the
    // expression arrives split into single operations.
    EXPECT_NE(lst.find(":   var122 = var2 + var121\n"), std::string::npos);
    EXPECT_FALSE(dir.exists("prog.TMP"));
    EXPECT_FALSE(dir.exists("prog.TRB"));
    EXPECT_FALSE(dir.exists("prog.TM1"));
}

}  // namespace
}  // namespace tavoc::test
