// Replays the committed fuzz regression inputs: each must compile to an
// orderly end (exit code 0 or 255) with consistent markers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_input.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

// Splits each stored input into a set of files, writes them to a fresh directory and compiles prog
// there, once plain and once with /turbo. No particular output is expected: the test asks only for
// one of the two accepted exit codes and for markers that markers_sane accepts.
TEST(FuzzRegressions, EveryInputEndsInAnOrderlyWay) {
    const fs::path dir = fs::path(TAVOC_SOURCE_DIR) / "tests" / "fuzz" / "regressions";
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Subdirectories and dot files are not inputs and do not count as replayed.
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this line from being parsed as a function declaration.
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto files = tavoc::fuzz::split_fuzz_input(reinterpret_cast<const uint8_t*>(data.data()),
                                                   data.size());
        for (const char* command_line : {"prog", "prog /turbo"}) {
            WorkDir work;
            tavoc::fuzz::write_fuzz_files(work.path(), files);
            int code = work.compile(command_line);
            EXPECT_TRUE(code == 0 || code == 255) << command_line << ": exit code " << code;
            EXPECT_TRUE(tavoc::fuzz::markers_sane(work.path()))
                << command_line << ": markers " << work.markers();
        }
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no regression inputs in " << dir;
}

}  // namespace
}  // namespace tavoc::test
