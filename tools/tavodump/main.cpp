// tavodump: prints a download file's header and records.
#include <cstdio>

#include "base/files.h"
#include "lod_dump.h"

int main(int argc, char** argv) {
    int code = tavodump::run_tavodump(argc, argv, stdout, stderr);
    return tavoc::finish_standard_output("tavodump") ? code : 2;
}
