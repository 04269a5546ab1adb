#include "core/version.h"

#include <cstdio>

#include "core/context.h"

#ifndef TAVO_VERSION
#error "TAVO_VERSION is set by the build (the project's version)"
#endif

namespace tavoc {

const char* toolchain_version() {
    return TAVO_VERSION;
}

std::string version_text() {
    // The compiler's version as its banner prints it: major plus one
    // thousandth of minor.
    char text[96];
    snprintf(text, sizeof text, "%s (Orvik TAVO Compiler %u.%03u)", TAVO_VERSION,
             unsigned{kCompilerVersionMajor}, unsigned{kCompilerVersionMinor});
    return text;
}

}  // namespace tavoc
