// Writes that fail must not pass for success: standard output on a full
// device, and a build whose output directory fills up.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

TEST(WriteErrors, FullStandardOutputIsAnError) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    WorkDir dir;
    dir.write("prog.hll", "plc_program:\nend\n");
    ASSERT_EQ(dir.run(tavo_command() + " build prog.hll").status, 0);
    const std::string tavo = tavo_command();
    const std::string cases[] = {
        tavo + " dump prog.LOD",
        tavo + " dump --json prog.LOD",
        tavo + " --help",
        tavo + " --version",
        tavo + " build --help",
        tavo + " build prog.hll --log -",
        tavo + " fmt - < prog.hll",
        std::string("'") + TAVODUMP_BINARY + "' prog.LOD",
        tavoc_command() + " --version",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        Outcome r = dir.run(c + " >/dev/full");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
}

// A tmpfs too small for the outputs: the build fails (status 1) and says
// what could not be written and why; nothing is left there.
TEST(WriteErrors, FullDiskSaysWhy) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    WorkDir dir;
    std::string src = "plc_program:\n  var1 = 1\nend\nprog1:\n";
    for (int i = 0; i < 40000; ++i) src += "  delay(" + std::to_string(1 + i % 300) + ")\n";
    dir.write("prog.hll", src + "end\n");
    const std::string full = dir.path() + "/full";
    std::filesystem::create_directories(full);
    if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    Outcome r = dir.run(tavo_command() + " build prog.hll -o full");
    bool left_nothing = std::filesystem::is_empty(full);
    umount(full.c_str());
    EXPECT_TRUE(left_nothing);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write full/prog.LOD completely: No space left on device"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace tavoc::test
