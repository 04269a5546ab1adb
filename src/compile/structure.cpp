// The end-of-compile checks: every block closed, every program ended, a PLC
// program present. They run after pass 2 over its block and program
// counters.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "compile/statement_loop.h"
#include "core/diagnostics.h"
#include "core/output.h"
#include "core/terminal.h"

namespace tavoc {

namespace {

StatementPlace here(const PassContext& ctx, const char* keyword) {
    return {ctx.line.origin, keyword, 0};
}

// At most this many places of one kind are kept: the message names the
// first, its notes a few more.
constexpr size_t kPlacesKept = 8;

void keep(std::vector<StatementPlace>& list, StatementPlace p) {
    if (list.size() < kPlacesKept) list.push_back(std::move(p));
}

}  // namespace

void note_block_opened(PassContext& ctx, BlockKind kind, const char* keyword) {
    if (!locating(ctx)) return;
    StructurePlaces& s = ctx.structure_places;
    // The stack is as deep as the nesting, which the block stacks bound.
    (kind == BlockKind::if_block ? s.open_ifs : s.open_whiles).push_back(here(ctx, keyword));
}

void note_block_closed(PassContext& ctx, BlockKind kind, const char* keyword) {
    if (!locating(ctx)) return;
    StructurePlaces& s = ctx.structure_places;
    std::vector<StatementPlace>& open = kind == BlockKind::if_block ? s.open_ifs : s.open_whiles;
    if (!open.empty())
        open.pop_back();
    else
        keep(kind == BlockKind::if_block ? s.stray_endifs : s.stray_wends, here(ctx, keyword));
}

void note_else(PassContext& ctx) {
    if (!locating(ctx)) return;
    if (ctx.blocks.else_count > ctx.blocks.if_count)
        keep(ctx.structure_places.extra_elses, here(ctx, "else"));
}

void note_label(PassContext& ctx, const char* name) {
    if (!locating(ctx)) return;
    ctx.structure_places.open_label = here(ctx, name);
    ctx.structure_places.label_open = true;
}

void note_end(PassContext& ctx) {
    ctx.structure_places.label_open = false;
}

void check_structure(PassContext& ctx) {
    const StructurePlaces& places = ctx.structure_places;
    // Each located message carries the number of the error that says the
    // same of one statement (an editor shows it as the code).
    auto fail = [&ctx](const char* fmt, int value, int number,
                       const std::vector<StatementPlace>& at) {
        ++ctx.error_count;
        list_printf(ctx, fmt, value);
        log_printf(ctx, fmt, value);
        if (locating(ctx)) {
            char text[160];
            snprintf(text, sizeof text, fmt, value);
            std::string t = text + strlen("\n ***ERROR: ");
            while (!t.empty() && (t.back() == '\n' || t.back() == '.')) t.pop_back();
            terminal_structure(ctx, number, t.c_str(), at);
        }
    };
    // The blocks still open are the unmatched ones, the outermost first.
    auto first = [](const std::vector<StatementPlace>& open) {
        return std::vector<StatementPlace>(
            open.begin(), open.begin() + static_cast<long>(std::min(open.size(), kPlacesKept)));
    };
    const BlockState& b = ctx.blocks;
    if (b.if_count > b.endif_count)
        fail("\n ***ERROR: %d IF statement without ENDIF statement.\n", b.if_count - b.endif_count,
             22, first(places.open_ifs));
    else if (b.if_count < b.endif_count)
        fail("\n ***ERROR: %d ENDIF statement without IF statement.\n", b.endif_count - b.if_count,
             21, places.stray_endifs);
    if (b.else_count > b.if_count)
        fail("\n ***ERROR: %d ELSE statement without IF statement.\n", b.else_count - b.if_count,
             21, places.extra_elses);
    if (b.while_count > b.wend_count)
        fail("\n ***ERROR: %d WHILE statement without WEND statement.\n",
             b.while_count - b.wend_count, 20, first(places.open_whiles));
    else if (b.while_count < b.wend_count)
        fail("\n ***ERROR: %d WEND statement without WHILE statement.\n",
             b.wend_count - b.while_count, 19, places.stray_wends);
    const ProgramState& p = ctx.programs;
    std::vector<StatementPlace> unended;
    if (places.label_open) unended.push_back(places.open_label);
    if (p.end_count < p.label_count)
        fail("\n ***ERROR: %d END statement missing\n", p.label_count - p.end_count, 50, unended);
    if (p.plc_address < 0) {
        ++ctx.error_count;
        list_printf(ctx, "\n ***ERROR: PLC program missing\n");
        log_printf(ctx, "\n ***ERROR: PLC program missing\n");
        if (locating(ctx)) terminal_structure(ctx, -1, "PLC program missing", {});
    }
}

}  // namespace tavoc
