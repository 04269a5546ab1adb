// Test support: a shell command line run in a directory, as a user types it,
// with standard output and standard error kept apart.
#pragma once

#include <string>

namespace tavoc::test {

struct Outcome {
    int status = -1;  // the exit status; -1 when the command did not exit
    std::string out, err;
};

// Runs `command` with sh in `dir`, XDG_CONFIG_HOME pointing at dir/config.
Outcome sh(const std::string& dir, const std::string& command);

// The tavo and tavoc executables, quoted for a command line.
std::string tavo_command();
std::string tavoc_command();

}  // namespace tavoc::test
