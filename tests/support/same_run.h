// Test support: the differential check of the preparation chain (and what
// runs beside it) against the stages run one after another.
#pragma once

#include <map>
#include <string>

namespace tavoc::test {

using Files = std::map<std::string, std::string>;

// Compiles the same files on the classic command line both ways, each in a
// directory of its own, and expects the same exit status and the same
// files left behind (log, markers, download file, listing, working files),
// byte for byte; the listings' dates are masked.
void expect_same_run(const Files& inputs, const std::string& command_line);

}  // namespace tavoc::test
