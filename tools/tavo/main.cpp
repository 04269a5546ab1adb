// tavo: the native front end of the TAVO compiler.
#include "cli.h"

int main(int argc, char** argv) {
    return tavo::run_tavo(argc, argv);
}
