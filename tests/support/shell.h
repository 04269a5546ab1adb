// Test support: a shell command line run in a directory, as a user runs a
// command there, with its output, its standard error and its exit status.
#pragma once

#include <string>

namespace tavoc::test {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs `command` with /bin/sh in `dir`, with XDG_CONFIG_HOME set to
// DIR/config (so that no user's controller options are read).
Outcome sh(const std::string& dir, const std::string& command);

}  // namespace tavoc::test
