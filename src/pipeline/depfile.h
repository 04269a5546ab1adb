// The make rule of a build: its outputs depend on every file the compilation
// read. Make and Ninja (deps = gcc) read it.
#pragma once

#include <string>

#include "pipeline/compile.h"

namespace tavoc {

// "OUT.LOD OUT.LST: SOURCE INCLUDE... LIBRARY", then an empty rule for each
// prerequisite (as gcc's -MP writes them), so that make does not stop at a
// file that a later edit removed or renamed. Names are escaped as make reads
// them.
std::string make_rule(const CompileResult& res);

}  // namespace tavoc
