// Test support: the differential check of the preparation chain (and what
// runs beside it) against the stages run one after another.
#pragma once

#include <map>
#include <string>

namespace tavoc::test {

using Files = std::map<std::string, std::string>;

// Pass 2 of the chained run: over ranges of `lines` lines on `workers`
// threads (0: as a classic run decides). The staged run compiles it in one
// go.
struct PassRanges {
    int workers = 0;
    int lines = 0;
};

// Ranges of a few lines (many boundaries, and ranges that meet diagnostics
// and go on in one go) on one, two and many workers.
inline constexpr PassRanges kPassRangeChoices[] = {{1, 3}, {2, 1}, {7, 5}};

// Compiles the same files on the classic command line both ways, each in a
// directory of its own, and expects the same exit status and the same
// files left behind (log, markers, download file, listing, working files),
// byte for byte; the listings' dates are masked.
void expect_same_run(const Files& inputs, const std::string& command_line, PassRanges ranges = {});

}  // namespace tavoc::test
