// Diagnostics located in the user's own files, as data for the clients of
// the compile API and as text on standard error in the form editors and
// build tools read (gcc's: "In file included from" lines, "FILE:LINE:COLUMN:
// error: TEXT", the user's line and a caret under the token the message is
// about, then the notes). The compatible driver prints them only when
// standard error is a terminal or TAVOC_DIAGNOSTICS=gcc is set; the log,
// listing and download file are the same either way.
#pragma once

#include <cstdio>
#include <vector>

#include "core/context.h"

namespace tavoc {

// The user's line at `origin`, as it stands in the file, without its line
// end; false when the origin is unknown or the file cannot be read.
bool user_line(const CompileContext& ctx, const Origin& origin, std::string& out);

// Whether this run reports on standard error.
bool terminal_wanted();

// One numbered diagnostic of the line being compiled, about the token at
// `about` of the prepared line (column 0: none known; the statement then).
// `note` is a warning's further line, `hint` a suggestion ("did you mean").
void terminal_report(CompileContext& ctx, Severity severity, int number, const char* text,
                     TokenPlace about, const char* note = nullptr, const char* hint = nullptr);
// A diagnostic without a token (a stop); located at `origin` when it is
// known, else at the source file.
void terminal_message(CompileContext& ctx, Severity severity, const char* text,
                      const Origin& origin = Origin{});
// An end-of-compile check: at the keyword of the first statement of
// `places` (the first unmatched one), with a note for each further one;
// at the source file when there is none. `number` is the error that says
// the same of one statement (-1: none).
void terminal_structure(CompileContext& ctx, int number, const char* text,
                        const std::vector<StatementPlace>& places);
// The closing line: counts and the download file written.
void terminal_summary(CompileContext& ctx);

// Whether the run locates its diagnostics at all.
inline bool locating(const CompileContext& ctx) {
    return ctx.terminal_diagnostics || ctx.diagnostics != nullptr;
}

struct RenderOptions {
    bool color = false;
    // Warnings print as errors, marked "[-Werror]".
    bool werror = false;
};

// The gcc-form text of one diagnostic: the include chain, the location
// line, the user's line and a caret, then the notes (each with its own line
// and caret when it has a place of its own). The controller's bytes 0xE6
// and 0xFD (µ and ²) come out as UTF-8. With `color`, ANSI colours.
void render_diagnostic(FILE* out, const Diagnostic& d, const RenderOptions& options = {});
// "2 errors and 1 warning generated." (nothing when both are 0); with
// `werror` the warnings count as errors.
void render_summary(FILE* out, int errors, int warnings, bool werror);

}  // namespace tavoc
