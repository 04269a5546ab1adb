// IF, ELSE, ENDIF, WHILE, WEND and WAIT_UNTIL.
//
// The block records carry relative jump offsets (in records, from the
// record that carries the offset to its target). Pass 1 pairs every opening
// statement with its closing one on a stack and stores the offset in an
// array under the opening statement's sequence number; pass 2 counts the
// openings of each kind in the same order and takes the offsets from there.
#include "compile/conditions.h"
#include "compile/handlers.h"
#include "compile/statement_loop.h"
#include "core/diagnostics.h"

namespace tavoc {

namespace {

// Placeholder opcode of the pass-1 handlers: the statement is counted, its
// real record is only built in pass 2.
constexpr int kCounted = 11;

constexpr int kIfWithoutElse = 16;
constexpr int kIfWithElse = 17;

void push(PassContext& ctx, BlockStack& s, const BlockEntry& e, int overflow_error) {
    if (s.depth >= kBlockStackSize) fatal_error(ctx, overflow_error);
    s.entries[s.depth++] = e;
}

// Pops the top entry; an empty stack yields sequence number -1.
BlockEntry pop(BlockStack& s) {
    if (s.depth == 0) return BlockEntry{-1, 0, 0, 0};
    return s.entries[--s.depth];
}

// Stores an entry under its sequence number.
void store(PassContext& ctx, BlockEntry* array, const BlockEntry& e, int overflow_error) {
    if (e.sequence >= kBlockArraySize) fatal_error(ctx, overflow_error);
    array[e.sequence] = e;
}

// Offset from an opening record to the record after the closing one, from
// the opening's stored address (its own index + 1).
int offset_to_after(const PassContext& ctx, const BlockEntry& open) {
    return ctx.instruction_counter - open.address + 2;
}

// The record of IF, WHILE and WAIT_UNTIL: 0, the turbo input group, the
// jump word, the comparison count and the condition words.
void condition_record(PassContext& ctx, int hllcode, int jump, const Condition& cond) {
    Instruction& ins = ctx.cur;
    ins.hllcode = hllcode;
    ins.set(1, 0);
    ins.set(2, ctx.turbo_mode ? ctx.turbo_input : 0);
    ins.set(3, jump);
    ins.set(4, cond.comparisons);
    for (int i = 0; i < cond.word_count; ++i) ins.set(5 + i, cond.words[i]);
    ins.set_arg_count(4 + cond.word_count);
    if (!ctx.turbo_mode) ctx.turbo_input = 0;
}

// Reads the condition of an IF, WHILE or WAIT_UNTIL.
bool read_block_condition(PassContext& ctx, Condition& cond) {
    ctx.turbo_input = 0;
    return read_condition(ctx, cond);
}

// Pass 2 of IF and WHILE: the record with the offset that pass 1 stored
// for the `count`-th opening of this kind.
void compile_opening(PassContext& ctx, const BlockEntry* array, int& count, int overflow_error,
                     int hllcode) {
    Condition cond;
    if (!read_block_condition(ctx, cond)) return;
    if (count >= kBlockArraySize) fatal_error(ctx, overflow_error);
    const BlockEntry& e = array[count];
    condition_record(ctx, hllcode ? hllcode : e.kind, e.offset, cond);
    ++count;
}

// Pass 1 of IF and WHILE: the opening goes on its stack with the address
// of the record after it.
void collect_opening(PassContext& ctx, BlockStack& s, int& count, int kind, int overflow_error) {
    Condition cond;
    if (!read_block_condition(ctx, cond)) return;
    push(ctx, s, {count, ctx.instruction_counter + 1, kind, 0}, overflow_error);
    ++count;
    ctx.cur.hllcode = kCounted;
    // The words its record will have, for the listing entries that pass 1
    // counts ahead of pass 2 (compile/pass_ranges.h).
    ctx.cur.set_arg_count(4 + cond.word_count);
}

// Pass 2 of ENDIF and WEND: a record without words.
void closing_record(PassContext& ctx, int hllcode, int& count) {
    ctx.cur.hllcode = hllcode;
    ctx.cur.set_arg_count(0);
    ++count;
}

}  // namespace

void if_collect(PassContext& ctx, int) {
    collect_opening(ctx, ctx.blocks.if_stack, ctx.blocks.if_count, kIfWithoutElse, 42);
}

void if_compile(PassContext& ctx, int) {
    // An IF that pass 1 never closed has kind 0 and is not emitted.
    int before = ctx.blocks.if_count;
    compile_opening(ctx, ctx.blocks.if_array, ctx.blocks.if_count, 43, 0);
    if (ctx.blocks.if_count != before) note_block_opened(ctx, BlockKind::if_block, "if");
}

void else_collect(PassContext& ctx, int) {
    BlockState& b = ctx.blocks;
    BlockEntry e = pop(b.if_stack);
    if (e.sequence < 0) return;
    push(ctx, b.if_stack, {e.sequence, e.address, kIfWithElse, offset_to_after(ctx, e)}, 42);
    push(ctx, b.else_stack, {b.else_count, ctx.instruction_counter + 1, 0, 0}, 46);
    ++b.else_count;
    ctx.cur.hllcode = kCounted;
    ctx.cur.set_arg_count(1);  // the offset word, as collect_opening counts
}

void else_compile(PassContext& ctx, int) {
    BlockState& b = ctx.blocks;
    if (b.else_count >= kBlockArraySize) fatal_error(ctx, 47);
    ctx.cur.hllcode = 19;
    ctx.cur.set(1, b.else_array[b.else_count].offset);
    ctx.cur.set_arg_count(1);
    ++b.else_count;
    note_else(ctx);
}

void endif_collect(PassContext& ctx, int) {
    BlockState& b = ctx.blocks;
    BlockEntry e = pop(b.if_stack);
    if (e.sequence < 0) return;
    if (e.sequence >= kBlockArraySize) fatal_error(ctx, 43);
    if (e.kind == kIfWithoutElse) {
        e.offset = offset_to_after(ctx, e);
    } else {
        BlockEntry el = pop(b.else_stack);
        if (el.sequence < 0) return;
        el.offset = offset_to_after(ctx, el);
        store(ctx, b.else_array, el, 47);
    }
    store(ctx, b.if_array, e, 43);
    ++b.endif_count;
    ctx.cur.hllcode = kCounted;
}

void endif_compile(PassContext& ctx, int) {
    closing_record(ctx, 18, ctx.blocks.endif_count);
    note_block_closed(ctx, BlockKind::if_block, "endif");
}

void while_collect(PassContext& ctx, int) {
    collect_opening(ctx, ctx.blocks.while_stack, ctx.blocks.while_count, 0, 44);
}

void while_compile(PassContext& ctx, int) {
    int before = ctx.blocks.while_count;
    compile_opening(ctx, ctx.blocks.while_array, ctx.blocks.while_count, 45, 20);
    if (ctx.blocks.while_count != before) note_block_opened(ctx, BlockKind::while_block, "while");
}

void wend_collect(PassContext& ctx, int) {
    BlockState& b = ctx.blocks;
    BlockEntry e = pop(b.while_stack);
    if (e.sequence < 0) return;
    e.offset = offset_to_after(ctx, e);
    store(ctx, b.while_array, e, 45);
    ++b.wend_count;
    ctx.cur.hllcode = kCounted;
}

void wend_compile(PassContext& ctx, int) {
    closing_record(ctx, 21, ctx.blocks.wend_count);
    note_block_closed(ctx, BlockKind::while_block, "wend");
}

// The same in both passes: the jump word is the address of the next record.
void wait_until_stmt(PassContext& ctx, int) {
    Condition cond;
    if (!read_block_condition(ctx, cond)) return;
    condition_record(ctx, 34, ctx.instruction_counter + 1, cond);
}

}  // namespace tavoc
