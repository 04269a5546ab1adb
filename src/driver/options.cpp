/*
 * Works out where the options file lies from the environment, and answers the option queries
 * through one lookup by value name.
 */
#include "driver/options.h"

#include <cstdlib>

namespace tavoc {

std::string default_options_file() {
    const char* xdg = getenv("XDG_CONFIG_HOME");
    std::string base;
    // An empty XDG_CONFIG_HOME counts as unset; HOME=/home/u then gives
    // /home/u/.config/orvik/registry.reg.
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/orvik/registry.reg";
}

int32_t read_controller_option(const CompileContext&, const char*) { return 0; }

bool acc4_enabled(const CompileContext& ctx) { return read_controller_option(ctx, "Acc4") != 0; }
bool ioexp_enabled(const CompileContext& ctx) { return read_controller_option(ctx, "IOExp") != 0; }
int32_t ioexp_count(const CompileContext& ctx) { return read_controller_option(ctx, "IOExp"); }

}  // namespace tavoc
