// tavo: the native front end of the TAVO compiler.
#include "base/files.h"
#include "cli.h"

int main(int argc, char** argv) {
    int code = tavo::run_tavo(argc, argv);
    return tavoc::finish_standard_output("tavo") ? code : 2;
}
