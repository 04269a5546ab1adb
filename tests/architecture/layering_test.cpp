// The rules of the architecture that the build itself cannot see (see
// docs/architecture.md): which sources may use what.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

// Every C++ source below `dir` (relative to the repository) that includes a
// header matching `header`.
std::vector<std::string> includers(const std::string& dir, const std::regex& header) {
    std::vector<std::string> found;
    const fs::path root = fs::path(TAVOC_SOURCE_DIR);
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::string line;
        static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
        std::smatch m;
        while (std::getline(in, line)) {
            if (std::regex_search(line, m, include) && std::regex_match(m[1].str(), header)) {
                found.push_back(fs::relative(entry.path(), root).string());
                break;
            }
        }
    }
    return found;
}

TEST(Architecture, OnlyTheServerSpeaksJson) {
    // The libraries below the front ends exchange C++ data; JSON is the
    // protocol of the language server (and an output format of the tools).
    for (const std::string& file : includers("src", std::regex("nlohmann/.*")))
        EXPECT_EQ(file.rfind("src/lsp/", 0), 0u) << file << " includes a JSON library";
}

TEST(Architecture, FrontEndsUseTheCompileApi) {
    // A tool asks compile() for a run; the steps of a run are the pipeline's
    // own, and no tool drives a stage or a pass itself. The formatter checks
    // its layout by compiling, so it is a front end too.
    const std::regex internals("pipeline/run\\.h|prep/.*|compile/statement_loop\\.h");
    for (const char* dir : {"tools", "src/fmt"})
        EXPECT_EQ(includers(dir, internals), std::vector<std::string>{}) << dir;
}

}  // namespace
}  // namespace tavoc::test
