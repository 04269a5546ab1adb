// The checks on the examples and the fuzzing seeds: neither gives a finding.
#include <gtest/gtest.h>

#include <filesystem>

#include "pipeline/compile.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

// A seed may stop in a preparation stage (a missing include file): its
// findings are those of the statements compiled.
std::vector<std::string> findings_of(const fs::path& source, bool must_finish = true) {
    checks::Settings settings;
    CompileRequest req;
    req.source = source.string();
    req.write_outputs = false;
    req.return_outputs = false;
    req.checks = &settings;
    CompileResult res = compile(req);
    if (must_finish) {
        EXPECT_TRUE(res.finished) << source;
    }
    std::vector<std::string> out;
    for (const checks::Finding& f : res.findings)
        out.push_back(source.filename().string() + ":" + std::to_string(f.line) + " " +
                      checks::rule_info(f.rule).name);
    return out;
}

std::vector<fs::path> sources(const std::string& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(std::string(TAVOC_SOURCE_DIR) + "/" + dir))
        if (e.path().extension() == ".hll") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ChecksCorpus, ExamplesGiveNoFinding) {
    for (const fs::path& p : sources("examples"))
        EXPECT_EQ(findings_of(p), std::vector<std::string>{});
}

TEST(ChecksCorpus, FuzzSeedsGiveNoFinding) {
    std::vector<std::string> got;
    for (const fs::path& p : sources("tests/fuzz/corpus"))
        for (const std::string& f : findings_of(p, false)) got.push_back(f);
    EXPECT_EQ(got, std::vector<std::string>{});
}

}  // namespace
}  // namespace tavoc::test
