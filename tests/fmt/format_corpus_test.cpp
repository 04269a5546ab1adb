// Every source the repository holds, formatted: the examples, the recorded
// fixtures and the fuzzing seeds and regressions. Each compiles to the same
// download file and diagnostics as before in both modes, with and without
// its macro library, and formatting the result again changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fmt/format.h"
#include "fmt/guarantee_check.h"
#include "fuzz/fuzz_input.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = TAVOC_SOURCE_DIR;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool is_source(const fs::path& p) {
    return p.extension() == ".hll" || p.extension() == ".inc";
}

// Formats `source` of `files` and checks the guarantee and idempotence.
void check_file(const std::shared_ptr<MemoryFileSystem>& files, const std::string& source,
                const std::string& options_file = "") {
    SCOPED_TRACE(source);
    const std::string text = files->content(source);
    fmt::CheckSetup setup;
    setup.source = source;
    setup.files = files;
    setup.options_file = options_file;
    fmt::FormatResult once = fmt::format_source(text, setup);
    EXPECT_EQ(guarantee_broken(files, source, text, once.text, options_file), "");
    fmt::FormatResult twice = fmt::format_source(once.text, setup);
    EXPECT_EQ(twice.text, once.text) << "formatting again changed the text";
    EXPECT_FALSE(twice.changed);
}

// Every source below `dir`, with the files of `dir` around it.
int check_directory(const fs::path& dir) {
    auto files = std::make_shared<MemoryFileSystem>();
    std::vector<std::string> sources;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), dir).string();
        files->add(rel, slurp(e.path()));
        if (is_source(e.path())) sources.push_back(rel);
    }
    for (const std::string& s : sources) check_file(files, s);
    return static_cast<int>(sources.size());
}

TEST(FormatCorpus, ExamplesAndRecordedFixtures) {
    int count = check_directory(kRoot / "examples");
    for (const char* group : {"examples", "generated"})
        count += check_directory(kRoot / "tests/golden" / group);
    for (const auto& e : fs::directory_iterator(kRoot / "tests/golden/stops"))
        if (e.is_directory()) count += check_directory(e.path());
    EXPECT_GT(count, 40);
}

TEST(FormatCorpus, FuzzSeedsAndRegressions) {
    int count = 0;
    for (const char* dir : {"tests/fuzz/corpus", "tests/fuzz/regressions"}) {
        for (const auto& e : fs::directory_iterator(kRoot / dir)) {
            std::string bytes = slurp(e.path());
            fuzz::FuzzFiles f = fuzz::split_fuzz_input(
                reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            auto files = std::make_shared<MemoryFileSystem>();
            files->add("prog.hll", f.source);
            if (f.has_include) files->add("inc.hll", f.include);
            if (f.has_options) files->add("registry.reg", f.options);
            if (f.has_library) files->add("hll/system.lib", f.library);
            check_file(files, "prog.hll", f.has_options ? "registry.reg" : "");
            ++count;
        }
    }
    EXPECT_GT(count, 5);
}

}  // namespace
}  // namespace tavoc::test
