// Where an #include name is found. The one look-up of include files: the
// #include stage uses it, and so do the front ends that follow an include
// line without compiling (the language server's go-to-definition).
#pragma once

#include <string>
#include <vector>

#include "base/files.h"

namespace tavoc {

// The file that `#include "name"` in the file `from` opens: beside the
// including file (when `beside_including`), then the name as written (the
// working directory), then each of `dirs` in order; the first candidate that
// exists, with its case resolved. A name found nowhere comes back as
// written (case resolved), so that an error names what the user wrote.
std::string find_include_file(FileSystem& fs, const std::string& from, const std::string& name,
                              bool beside_including, const std::vector<std::string>& dirs);

}  // namespace tavoc
