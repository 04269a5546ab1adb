// tavo fmt: the formatter's command line.
#pragma once

namespace tavo {

// argv[0] is "fmt". Returns the exit status: 0 done, 1 files would change
// (--check), 2 usage errors and files that cannot be read or written.
int fmt_command(int argc, char** argv);

}  // namespace tavo
