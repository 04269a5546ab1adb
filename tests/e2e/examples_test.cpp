// Every bundled example compiles cleanly, and the inspector reads back what
// the compiler wrote: the same record count and checksum as its summary.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "lod_dump.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

// Compiles each .hll file of the examples directory in its own WorkDir, then compares two accounts
// of the result: the summary in the log and the download file as parse_lod reads it. The whole
// directory is copied for each run, so the other files there are at hand. The marker must be O
// alone.
TEST(Examples, CompileCleanlyAndRoundTripThroughTheInspector) {
    fs::path examples = fs::path(TAVOC_SOURCE_DIR) / "examples";
    int compiled = 0;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() != ".hll") continue;
        WorkDir dir;
        fs::copy(examples, dir.path(), fs::copy_options::recursive);
        std::string stem = entry.path().stem().string();
        SCOPED_TRACE(stem);
        EXPECT_EQ(dir.compile(stem), 0);
        EXPECT_EQ(dir.markers(), "O") << dir.read("WINDOWS.TXT");
        std::string log = dir.read("WINDOWS.TXT");
        EXPECT_NE(log.find("    0 Warnings\n    0 Errors\n"), std::string::npos) << log;

        tavodump::LodFile lod;
        std::string error;
        ASSERT_TRUE(tavodump::parse_lod(dir.read(stem + ".LOD"), lod, error)) << error;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            log, m,
            std::regex(R"( *(\d+) lines of TAVO instructions[\s\S]*checksum = ([0-9A-F]+)h)")));
        // The initial record is in the header's count but is no instruction line, hence the + 1.
        EXPECT_EQ(lod.header.record_count, std::stoul(m[1].str()) + 1);
        // The summary prints the checksum in hexadecimal, so it is parsed with base 16.
        EXPECT_EQ(lod.header.checksum, std::stoul(m[2].str(), nullptr, 16));
        ++compiled;
    }
    // Without this check a directory with no examples would pass.
    EXPECT_GE(compiled, 1);
}

}  // namespace
}  // namespace tavoc::test
