// tavoc: the TAVO compiler for the Orvik motion controller.
#include <cstdio>
#include <string>
#include <vector>

#include "base/files.h"
#include "core/version.h"
#include "pipeline/compile.h"

namespace {

// "--help" and "--version" as the first argument answer on standard output
// and leave the working directory alone: no source is named like them, and
// a user who types them wants an answer rather than a log saying that
// "--help.HLL" was not found.
bool answered(const std::string& first) {
    if (first == "--help" || first == "-h") {
        fputs(
            "usage: tavoc SOURCE[.hll] [/turbo]\n"
            "\n"
            "Compiles SOURCE in the working directory into NAME.LOD (download file) and\n"
            "NAME.LST (listing), logs to WINDOWS.TXT and leaves the marker files\n"
            "TAVOCOK.TMP, TAVOCWRN.TMP and TAVOCERR.TMP. \".hll\" is assumed when SOURCE\n"
            "has no extension. The exit status is 0, or 255 when the run was aborted.\n"
            "\n"
            "For builds from a shell, Make or CI, see 'tavo build --help'.\n",
            stdout);
        return true;
    }
    if (first == "--version") {
        printf("tavoc %s\n", tavoc::version_text().c_str());
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && answered(args[0])) return tavoc::finish_standard_output("tavoc") ? 0 : 2;
    // The caller's arguments are one command line, as the classic driver
    // receives it.
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
    return tavoc::compile(tavoc::classic_request(line)).exit_code;
}
