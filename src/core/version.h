// The one version text of the toolchain: its own release and the version of
// the compiler whose download files it reproduces (the banner's and the
// download header's 5.000). Every program and the language server answer
// with it.
#pragma once

#include <string>

namespace tavoc {

// The toolchain's release ("1.1.0").
const char* toolchain_version();
// "1.1.0 (Orvik TAVO Compiler 5.000)".
std::string version_text();

}  // namespace tavoc
