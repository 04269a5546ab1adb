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
// column `column` of the line being read; `about` is the token the message
// concerns, where the located form points, and `hint` a suggestion for it
// ("did you mean 'axmove'?").
void report_error_at(CompileContext& ctx, int n, int column, TokenPlace about,
                     const char* hint = nullptr);
void report_warning_at(CompileContext& ctx, int n, const char* extra, int column, TokenPlace about);
// Pass 2 only: "   %s\n" to the listing.
void list_note(CompileContext& ctx, const char* text);
// Fatal table overflow: message to the log and the run ends (either pass).
[[noreturn]] void fatal_error(CompileContext& ctx, int n);

}  // namespace tavoc
