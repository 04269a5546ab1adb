// Numbered compile-time errors and warnings, carets and limits.
#pragma once

#include "core/context.h"

namespace tavoc {

inline constexpr int kErrorTableSize = 86;
inline constexpr int kWarningTableSize = 10;

const char* error_text(int n);
const char* warning_text(int n);

// Reports error n with the caret at the current column.
void report_error(CompileContext& ctx, int n);
// Reports error n with the caret at the current column, about the word of
// `length` characters that starts there.
void report_error_for_word(CompileContext& ctx, int n, int length);
// Sets the error token state and reports error n under the current token.
void error_at_token(CompileContext& ctx, int n);
// Reports warning n (with an optional extra line) at the current column.
void report_warning(CompileContext& ctx, int n, const char* extra = nullptr);
// Reports warning n under the current token.
void warning_at_token(CompileContext& ctx, int n);
void warning_at_token_with_text(CompileContext& ctx, int n, const char* text);
// Pass 2 only: "   %s\n" to the listing.
void list_note(CompileContext& ctx, const char* text);
// Fatal table overflow: message to the log and the run ends (either pass).
[[noreturn]] void fatal_error(CompileContext& ctx, int n);

}  // namespace tavoc
