// The end-of-compile checks: every block closed, every program ended, a PLC
// program present. They run after pass 2 over its block and program
// counters.
#include <cstdio>
#include <cstring>
#include <string>

#include "compile/statement_loop.h"
#include "core/diagnostics.h"
#include "core/output.h"
#include "core/terminal.h"

namespace tavoc {

void check_structure(PassContext& ctx) {
    // Each message goes to the listing and the log as it always has; where
    // diagnostics are located it points at the statement that opened the
    // unmatched block (or the closing one that found none open), with the
    // number of the error that says so for one statement.
    auto fail = [&ctx](const char* fmt, int value, int number, const Origin& at) {
        ++ctx.error_count;
        list_printf(ctx, fmt, value);
        log_printf(ctx, fmt, value);
        if (locating(ctx)) {
            char text[160];
            snprintf(text, sizeof text, fmt, value);
            std::string t = text + strlen("\n ***ERROR: ");
            while (!t.empty() && (t.back() == '\n' || t.back() == '.')) t.pop_back();
            terminal_statement_message(ctx, Severity::error, number, t.c_str(), at);
        }
    };
    const BlockState& b = ctx.blocks;
    const StructureOrigins& s = ctx.structure;
    const Origin none;
    if (b.if_count > b.endif_count)
        fail("\n ***ERROR: %d IF statement without ENDIF statement.\n", b.if_count - b.endif_count,
             22, s.open_ifs.empty() ? none : s.open_ifs.front());
    else if (b.if_count < b.endif_count)
        fail("\n ***ERROR: %d ENDIF statement without IF statement.\n", b.endif_count - b.if_count,
             21, s.stray_endif);
    if (b.else_count > b.if_count)
        fail("\n ***ERROR: %d ELSE statement without IF statement.\n", b.else_count - b.if_count,
             21, s.stray_else);
    if (b.while_count > b.wend_count)
        fail("\n ***ERROR: %d WHILE statement without WEND statement.\n",
             b.while_count - b.wend_count, 20,
             s.open_whiles.empty() ? none : s.open_whiles.front());
    else if (b.while_count < b.wend_count)
        fail("\n ***ERROR: %d WEND statement without WHILE statement.\n",
             b.wend_count - b.while_count, 19, s.stray_wend);
    const ProgramState& p = ctx.programs;
    if (p.end_count < p.label_count)
        fail("\n ***ERROR: %d END statement missing\n", p.label_count - p.end_count, 50,
             s.last_label);
    if (p.plc_address < 0) {
        ++ctx.error_count;
        list_printf(ctx, "\n ***ERROR: PLC program missing\n");
        log_printf(ctx, "\n ***ERROR: PLC program missing\n");
        if (locating(ctx)) terminal_message(ctx, Severity::error, "PLC program missing");
    }
}

}  // namespace tavoc
