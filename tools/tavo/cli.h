// The command line of `tavo`: subcommands build, check, dump, fmt, lsp, report.
#pragma once

namespace tavo {

// Returns the exit status: 0 success, 1 the program has errors, 2 usage
// errors and runs that could not finish.
int run_tavo(int argc, char** argv);

}  // namespace tavo
