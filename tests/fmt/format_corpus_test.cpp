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
#include "support/golden.h"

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

TEST(FormatCorpus, ExamplesAndRecordedFixtures) {
    // Every recorded fixture (examples/ among them), its include files too,
    // with the fixture's files around it.
    int count = 0;
    for (const GoldenFixture& fixture : golden_fixtures()) {
        auto files = std::make_shared<MemoryFileSystem>();
        std::vector<std::string> sources;
        for (const auto& [name, bytes] : golden_inputs(fixture)) {
            files->add(name, bytes);
            if (is_source(name)) sources.push_back(name);
        }
        for (const std::string& s : sources) check_file(files, s);
        count += static_cast<int>(sources.size());
    }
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
