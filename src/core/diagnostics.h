// Numbered compile-time errors and warnings, carets and limits.
#pragma once

#include "core/context.h"

namespace tavoc {

inline constexpr int kErrorTableSize = 86;

// Diagnostics and listing notes are reported in pass 2 only: work that only
// feeds them can be skipped in pass 1.
inline bool reporting(const CompileContext& ctx) {
    return ctx.output_enabled;
}
inline constexpr int kWarningTableSize = 10;

const char* error_text(int n);
const char* warning_text(int n);

// Reports error n (pass 2 only) with the caret under the character before
// column `column` of the line being read; `length` is the extent of the word
// it is about (0: none), for the located form.
void report_error_at(CompileContext& ctx, int n, int column, int length = 0);
void report_warning_at(CompileContext& ctx, int n, const char* extra, int column, int length = 0);
// Reports error n with the caret at the current column.
void report_error(CompileContext& ctx, int n);
// Reports error n with the caret at the current column, about the word of
// `length` characters that starts there.
void report_error_for_word(CompileContext& ctx, int n, int length);
// Reports warning n (with an optional extra line) at the current column.
void report_warning(CompileContext& ctx, int n, const char* extra = nullptr);
// Pass 2 only: "   %s\n" to the listing.
void list_note(CompileContext& ctx, const char* text);
// Fatal table overflow: message to the log and the run ends (either pass).
[[noreturn]] void fatal_error(CompileContext& ctx, int n);

}  // namespace tavoc
