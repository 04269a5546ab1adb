// Test support: a shell command line run in a directory, its exit status,
// standard output and standard error.
#pragma once

#include <string>

namespace tavoc::test {

struct ShellOutcome {
    int status = -1;
    std::string out, err;
};

// Runs `command` in `dir` (with XDG_CONFIG_HOME pointing into it, so no
// controller options of the machine are read), standard error kept apart.
ShellOutcome run_shell(const std::string& dir, const std::string& command);

}  // namespace tavoc::test
