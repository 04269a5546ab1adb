// Source preparation stages: each rewrites the temporary file as a whole.
#pragma once

#include "driver/context.h"

namespace tavoc {

// #include expansion: writes the temporary file from the source.
void expand_includes(CompileContext& ctx);
// Lower case, comments removed, #define substitution (through the .TM1 file).
void apply_defines(CompileContext& ctx);
// Macro library hll/system.lib below the working directory.
void expand_macros(CompileContext& ctx);
// Compound assignments rewritten through var121..var128.
void split_expressions(CompileContext& ctx);
// Turbo pass: temporary file -> turbo file with directive lines.
void turbo_pass(CompileContext& ctx);

}  // namespace tavoc
