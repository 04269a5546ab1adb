// The two controller options, read from a registry export file.
#pragma once

#include <cstdint>
#include <string>

#include "driver/context.h"

namespace tavoc {

// Path of the registry export: $XDG_CONFIG_HOME/orvik/registry.reg, with
// XDG_CONFIG_HOME defaulting to ~/.config.
std::string default_options_file();

// Reads value `name` of HKEY_CURRENT_USER\SOFTWARE\ORVIK from the export file;
// 0 when the file, the key or the value is missing or unreadable.
int32_t read_controller_option(const CompileContext& ctx, const char* name);
bool acc4_enabled(const CompileContext& ctx);
bool ioexp_enabled(const CompileContext& ctx);
int32_t ioexp_count(const CompileContext& ctx);

}  // namespace tavoc
