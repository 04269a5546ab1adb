// Diagnostics on standard error in the form editors and build tools read
// ("FILE:LINE:COLUMN: error: TEXT", the user's line and a caret), pointing
// into the user's own files. Printed only when standard error is a terminal
// or TAVOC_DIAGNOSTICS=gcc is set; the log, listing and download file are
// the same either way.
#pragma once

#include "driver/context.h"

namespace tavoc {

// Whether this run reports on standard error.
bool terminal_wanted();

// One numbered diagnostic at caret column `column` of the line being compiled.
void terminal_report(CompileContext& ctx, const char* kind, const char* text, int column,
                     const char* note = nullptr);
// A diagnostic without a line (end-of-compile checks, stops).
void terminal_message(CompileContext& ctx, const char* kind, const char* text);
// The closing line: counts and the download file written.
void terminal_summary(CompileContext& ctx);

}  // namespace tavoc
