// Diagnostics located in the user's own files, as data for the clients of
// the compile API and as text on standard error in the form editors and
// build tools read ("FILE:LINE:COLUMN: error: TEXT", the user's line and a
// caret). The compatible driver prints them only when standard error is a
// terminal or TAVOC_DIAGNOSTICS=gcc is set; the log, listing and download
// file are the same either way.
#pragma once

#include <cstdio>

#include "core/context.h"

namespace tavoc {

// Whether this run reports on standard error.
bool terminal_wanted();

// One numbered diagnostic at caret column `column` of the line being
// compiled; `length` is the extent of the token it is about (0: none).
void terminal_report(CompileContext& ctx, Severity severity, int number, const char* text,
                     int column, int length = 0, const char* note = nullptr);
// A diagnostic without a column (end-of-compile checks, stops); located at
// `origin` when it is known, else at the source file.
void terminal_message(CompileContext& ctx, Severity severity, const char* text,
                      const Origin& origin = Origin{});
// An end-of-compile diagnostic about the statement at `origin` (the opening
// of an unmatched block): on its first word, with the error number that
// says the same of one statement (-1: none).
void terminal_statement_message(CompileContext& ctx, Severity severity, int number,
                                const char* text, const Origin& origin);
// The closing line: counts and the download file written.
void terminal_summary(CompileContext& ctx);

// Whether the run locates its diagnostics at all.
inline bool locating(const CompileContext& ctx) {
    return ctx.terminal_diagnostics || ctx.diagnostics != nullptr;
}

// The gcc-style text of one diagnostic: the location line, its notes, the
// user's line and a caret. The listing's bytes 0xE6 and 0xFD (µ and ² of the
// controller's character set) come out as UTF-8. With `color`, ANSI colours.
void render_diagnostic(FILE* out, const Diagnostic& d, bool color);

}  // namespace tavoc
