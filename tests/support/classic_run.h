// Test support: runs of the compiler in-process, as the executables make
// them, and the staged preparation that the differential tests compare the
// chain with.
#pragma once

#include <string>

#include "pipeline/compile.h"

namespace tavoc::test {

// The compatible driver on a command line in the working directory, as
// `tavoc` runs it; returns the exit status.
int run_compiler(const std::string& command_line);
// The same with the preparation stages run one after another through their
// working files instead of as one chain, and pass 2 in one go: the
// reference the differential tests compare with.
int run_compiler_staged(const std::string& command_line);
// compile() with the preparation stages run one after another.
CompileResult compile_staged(const CompileRequest& request);
// The compatible driver with pass 2 over ranges of `range_lines` lines on
// `workers` threads.
int run_compiler_in_ranges(const std::string& command_line, int workers, int range_lines);

}  // namespace tavoc::test
