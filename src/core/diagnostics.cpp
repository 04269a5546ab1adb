/*
 * Puts a text to an error or warning number and reports it. Errors and warnings go to the listing,
 * to the log and, when locating(ctx) holds, to terminal_report, but only while ctx.output_enabled
 * is set. Each one is printed first and counted afterwards, and a count that passes its limit
 * throws StopRun, so a report call may not return. A fatal error ignores the pass, leaves the
 * listing alone and throws at once.
 */
#include "core/diagnostics.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/output.h"
#include "core/stop.h"
#include "core/terminal.h"

namespace tavoc {

namespace {

// The position in the table is the error number, so a new text belongs at the end, with
// kErrorTableSize raised to match. A size larger than the list would leave null pointers that
// error_text hands out as they are. The report adds the full stop, so the entries carry none.
const char* const kErrors[kErrorTableSize] = {
    "No error",
    "Syntax error",
    "Too many errors",
    "Could not open source file",
    "Unexpected end of file",
    "Invalid number",
    "Invalid fraction",
    "Invalid exponent",
    "Too many digits",
    "Number out of range",
    "Syntax Error: missing ( ",
    "Syntax Error: missing ) ",
    "Invalid expression",
    "Invalid assignment statement",
    "Missing identifier",
    "Undefined identifier",
    "Invalid identifier",
    "Stack overflow",
    "Invalid Statement",
    "Missing WHILE",
    "Missing WEND",
    "Missing IF",
    "Missing ENDIF",
    "Missing constant",
    "Invalid constant",
    "Syntax Error missing = ",
    "Nesting too deep",
    "Too Few Arguments",
    "Too Many Arguments",
    "Number is Expected",
    " ',' Expected",
    "Invalid axes code",
    "Invalid position",
    "Invalid velocity",
    "Invalid acceleration",
    "Invalid index axis code",
    "Invalid m",
    "Wrong reset signature",
    "Invalid Ki value",
    "Invalid Hex value",
    "VAR# Expected",
    "User mask Expected",
    "IF stack overflow",
    "IF array overflow",
    "WHILE stack overflow",
    "WHILE array overflow",
    "ELSE stack overflow",
    "ELSE array overflow",
    "Program label too long",
    "Too many programs",
    "Program label without an END",
    "END without a program label",
    "Program label duplicated",
    "Invalid Program label",
    "Missing ':'",
    "END expected",
    "Illegal Instruction in PLC",
    "Negative Time (IMPOSSIBLE MOVE)",
    "Bad Positions",
    "Two axes must be selected",
    "Axis conflict",
    "Time is truncated to zero",
    "New Acceleration is zero",
    "Velocity difference is zero",
    "TL exceeds 26 bit number",
    "TS exceeds 15 bit number",
    "Cannot run a subroutine",
    "Cannot call a routine without RET()",
    "Ts is zero",
    "Invalid N for master ",
    "Invalid M for slave ",
    "Invalid ratio ",
    "Ratio too small",
    "Ratio too large",
    "Wrong CAM table number 0 or 1",
    "Invalid block transfer rate",
    "Wrong number of points",
    "Invalid operator",
    "Cannot divide by zero",
    "Function cannot be negated",
    "Invalid *EXT probe input value",
    "Both operands cannot be state variables",
    "Command not allowed in TURBO mode",
    "Cannot find the square root of a negative number",
    "Cannot divide by a state variable",
    "Cannot negate a state variable",
};

// Numbers start at 0 with a real warning; there is no "no warning" entry. Entries 2 and 3 share
// one text but are separate numbers, and merging them would shift the ones after.
const char* const kWarnings[kWarningTableSize] = {
    "Same Label Detected",
    "Position rescaling",
    "Acceleration exceeds numerical range",
    "Acceleration exceeds numerical range",
    "Acceleration rescale",
    "Jerk value too large",
    "Rate of circle is too High",
    "T is truncated. T is not a multiple of 5ms",
    "T is adjusted. S curve P-V-T requirement is not met",
    "T is too small",
};

// The caret under the character just before column c: in the listing the
// source line stands behind an 11-character prefix, in the log behind five
// blanks. Past column 70 the listing width wraps and the log width turns
// negative, which printf takes as a left-justified field.
void print_carets(CompileContext& ctx, int c) {
    // For c = 5 the width is 14, so the listing caret stands in column 15, below source character
    // 4 (11 + 4); the log width of 8 puts it in column 9 (5 + 4). For c = 71 the width is 0, yet
    // the blank itself still prints, and the log width of -6 gives six blanks.
    int w = (c + 9) % 80;
    list_printf(ctx, "%*s^\n", w, " ");
    log_printf(ctx, "     ");
    log_text(ctx, std::string_view(ctx.line.text, static_cast<size_t>(ctx.line.length)));
    log_printf(ctx, "%*s^\n", w - 6, " ");
}

// The error and warning limits end the run with its summary.
[[noreturn]] void abort_run(CompileContext& ctx, const char* text) {
    list_printf(ctx, "%s", text);
    log_printf(ctx, "%s", text);
    StopRun stop{kExitAbort, {}};
    stop.finish = true;
    throw stop;
}

}  // namespace

// Does nothing in pass 1, not even counting, so an error met in both passes is reported and
// counted once.
void report_error_at(CompileContext& ctx, int n, int c, TokenPlace about, const char* hint) {
    if (!ctx.output_enabled) return;
    // Only errors clear this code; a warning leaves it as the statement set it.
    ctx.cur.hllcode = 0;
    print_carets(ctx, c);
    list_printf(ctx, " ***ERROR: %s.\n\n", error_text(n));
    log_printf(ctx, " ***ERROR: %s.\n\n", error_text(n));
    log_printf(ctx, "----------------------------------\n\n");
    if (locating(ctx))
        terminal_report(ctx, Severity::error, n, error_text(n), about, nullptr, hint);
    // The count is raised before the test: 1000 errors pass, and the 1001st is printed in full and
    // then ends the run.
    if (++ctx.error_count > 1000) abort_run(ctx, "TOO MANY SYNTAX ERRORS. PROGRAM ABORTED.\n");
}

// Like report_error_at, with its own count and limit. `extra` is an optional further line and may
// be null; it is also handed to terminal_report.
void report_warning_at(CompileContext& ctx, int n, const char* extra, int c, TokenPlace about) {
    if (!ctx.output_enabled) return;
    print_carets(ctx, c);
    list_printf(ctx, " ***WARNING: %s.\n", warning_text(n));
    log_printf(ctx, " ***WARNING: %s.\n", warning_text(n));
    if (extra) {
        list_printf(ctx, "   %s\n", extra);
        log_printf(ctx, "   %s\n", extra);
    }
    log_printf(ctx, "\n----------------------------------\n\n");
    if (locating(ctx)) terminal_report(ctx, Severity::warning, n, warning_text(n), about, extra);
    if (++ctx.warning_count > 1000) abort_run(ctx, "TOO MANY WARNINGS. PROGRAM ABORTED.\n");
}

// A number outside the table gives an empty string, not null, so the result can go straight to %s.
const char* error_text(int n) {
    return n >= 0 && n < kErrorTableSize ? kErrors[n] : "";
}
const char* warning_text(int n) {
    return n >= 0 && n < kWarningTableSize ? kWarnings[n] : "";
}

void list_note(CompileContext& ctx, const char* text) {
    if (ctx.output_enabled) list_printf(ctx, "   %s\n", text);
}

// Has no output_enabled test, since an overflowing table stops either pass.
void fatal_error(CompileContext& ctx, int n) {
    log_printf(ctx, " \n\n FATAL ERROR!(%s)\n", (std::string("\n") + error_text(n)).c_str());
    // The place is one character wide at the current column, or at column 1 when the line has no
    // column yet.
    if (locating(ctx))
        terminal_report(ctx, Severity::fatal, n, error_text(n),
                        TokenPlace{ctx.line.column > 0 ? ctx.line.column : 1, 1});
    StopRun stop{kExitAbort, {}};
    // Pass 1 echoes no source lines as it reads them (the listing is made
    // anew for pass 2); a stop in pass 1 leaves the lines read up to it.
    stop.list_lines_read = !ctx.output_enabled;
    throw stop;
}

}  // namespace tavoc
