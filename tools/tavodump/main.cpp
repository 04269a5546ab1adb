// tavodump: prints a download file's header and records.
#include <cstdio>

#include "lod_dump.h"

int main(int argc, char** argv) {
    return tavodump::run_tavodump(argc, argv, stdout, stderr);
}
