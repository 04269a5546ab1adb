#include "cli.h"

#include <cstdio>

namespace tavo {

int run_tavo(int, char**) {
    fprintf(stderr, "tavo: not built yet\n");
    return 2;
}

}  // namespace tavo
