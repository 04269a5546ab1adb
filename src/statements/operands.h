// Argument kinds shared by the setting, console and I/O statements: word
// pairs, byte pairs and the "value" that is either a 32-bit number or a
// user variable.
#pragma once

#include "driver/context.h"
#include "driver/diagnostics.h"

namespace tavoc {

// Takes the current token as a value: a number within -2147483647 ..
// 2147483647 (error 9), scaled as a 32-bit position and appended as a word
// pair, or a variable, appended as its index with bit `bit` set in `flags`.
// Any other token is error 29. False after an error.
bool append_wide_value(CompileContext& ctx, int& word, unsigned& flags, int bit);

}  // namespace tavoc
