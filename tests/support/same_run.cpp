/*
 * Compiles one set of inputs in two directories, once with compile() and once with
 * compile_staged(), and compares the exit codes and all regular files left behind. Each directory
 * is read back as a map from relative name to content, after the directory path and the listing
 * dates, which may differ between equal runs, have been replaced by fixed text.
 */
#include "support/same_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/golden.h"
#include "support/workdir.h"

namespace tavoc::test {

namespace {

namespace fs = std::filesystem;

// Every file below a directory with its content (listing dates masked, and
// the directory's own name, which messages may show, as "DIR").
Files files_of(const WorkDir& dir) {
    Files out;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        if (!e.is_regular_file()) continue;
        std::string name = fs::relative(e.path(), dir.path()).string();
        std::string bytes = dir.read(name);
        // The two directories have different generated names, so a path shown in a message would
        // count as a difference.
        for (size_t at; (at = bytes.find(dir.path())) != std::string::npos;)
            bytes.replace(at, dir.path().size(), "DIR");
        out[name] = name.ends_with(".LST") ? mask_dates(bytes) : bytes;
    }
    return out;
}

}  // namespace

void expect_same_run(const Files& inputs, const std::string& command_line) {
    SCOPED_TRACE(command_line);
    WorkDir chained, staged;
    for (const auto& [name, text] : inputs) {
        chained.write(name, text);
        staged.write(name, text);
    }
    int chained_code = chained.compile(command_line);
    int staged_code = staged.compile_staged(command_line);
    EXPECT_EQ(chained_code, staged_code);
    Files a = files_of(chained), b = files_of(staged);
    // Names come from both sides, so a file missing from either run is noticed. The assertions
    // return before operator[] could add an empty entry for it.
    std::set<std::string> names;
    for (const auto& f : a) names.insert(f.first);
    for (const auto& f : b) names.insert(f.first);
    for (const std::string& n : names) {
        ASSERT_TRUE(a.count(n)) << n << " only in the staged run";
        ASSERT_TRUE(b.count(n)) << n << " only in the chained run";
        EXPECT_EQ(a[n], b[n]) << n;
    }
}

}  // namespace tavoc::test
