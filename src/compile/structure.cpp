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
    auto fail = [&ctx](const char* fmt, int value) {
        ++ctx.error_count;
        list_printf(ctx, fmt, value);
        log_printf(ctx, fmt, value);
        if (locating(ctx)) {
            char text[160];
            snprintf(text, sizeof text, fmt, value);
            std::string t = text + strlen("\n ***ERROR: ");
            while (!t.empty() && (t.back() == '\n' || t.back() == '.')) t.pop_back();
            terminal_message(ctx, Severity::error, t.c_str());
        }
    };
    const BlockState& b = ctx.blocks;
    if (b.if_count > b.endif_count)
        fail("\n ***ERROR: %d IF statement without ENDIF statement.\n", b.if_count - b.endif_count);
    else if (b.if_count < b.endif_count)
        fail("\n ***ERROR: %d ENDIF statement without IF statement.\n", b.endif_count - b.if_count);
    if (b.else_count > b.if_count)
        fail("\n ***ERROR: %d ELSE statement without IF statement.\n", b.else_count - b.if_count);
    if (b.while_count > b.wend_count)
        fail("\n ***ERROR: %d WHILE statement without WEND statement.\n",
             b.while_count - b.wend_count);
    else if (b.while_count < b.wend_count)
        fail("\n ***ERROR: %d WEND statement without WHILE statement.\n",
             b.wend_count - b.while_count);
    const ProgramState& p = ctx.programs;
    if (p.end_count < p.label_count)
        fail("\n ***ERROR: %d END statement missing\n", p.label_count - p.end_count);
    if (p.plc_address < 0) {
        ++ctx.error_count;
        list_printf(ctx, "\n ***ERROR: PLC program missing\n");
        log_printf(ctx, "\n ***ERROR: PLC program missing\n");
        if (locating(ctx)) terminal_message(ctx, Severity::error, "PLC program missing");
    }
}

}  // namespace tavoc
