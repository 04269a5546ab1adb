// The two controller options, read from a registry export file.
#pragma once

#include <cstdint>
#include <string>

#include "core/context.h"

namespace tavoc {

// Path of the registry export: $XDG_CONFIG_HOME/orvik/registry.reg, with
// XDG_CONFIG_HOME defaulting to ~/.config.
std::string default_options_file();

// Reads value `name` of HKEY_CURRENT_USER\SOFTWARE\ORVIK from the export file;
// 0 when the file, the key or the value is missing or unreadable.
int32_t read_controller_option(const CompileContext& ctx, const char* name);

// Both options from one read of the file (what one statement needs).
struct ControllerOptions {
    int32_t acc4 = 0;
    int32_t ioexp = 0;
};
ControllerOptions read_controller_options(const CompileContext& ctx);
// The options of this run: read at the first call, then the same values for
// every statement of both passes (an export edited while a program compiles
// must not give its two passes different shapes of the same statement).
ControllerOptions controller_options(CompileContext& ctx);

bool acc4_enabled(const CompileContext& ctx);
bool ioexp_enabled(const CompileContext& ctx);
int32_t ioexp_count(const CompileContext& ctx);

}  // namespace tavoc
