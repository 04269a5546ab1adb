// The two compile passes over the prepared source.
#pragma once

#include "compile/pass_context.h"

namespace tavoc {

using Handler = void (*)(PassContext& ctx, int param);

struct DispatchEntry {
    Handler handler = nullptr;
    int param = 0;
    bool turbo_refused = false;  // pass 2 in turbo mode: error 82
};

// The dispatch entry of a statement's first token in pass 1 or pass 2
// (handler null when the token has no entry).
const DispatchEntry& dispatch_entry(int pass, int token_code);

// Runs the statement loop of one pass until the end of ctx.lex.input.
void compile_pass(PassContext& ctx, int pass);

// End-of-compile checks over the block and program counters of pass 2.
void check_structure(PassContext& ctx);

// Pass 2, for the located end-of-compile checks: a block opened or closed
// by the statement being compiled (`keyword` as prepared), a program label
// and an END.
enum class BlockKind { if_block, while_block };
void note_block_opened(PassContext& ctx, BlockKind kind, const char* keyword);
void note_block_closed(PassContext& ctx, BlockKind kind, const char* keyword);
void note_else(PassContext& ctx);
void note_label(PassContext& ctx, const char* name);
void note_end(PassContext& ctx);

// Opcodes that the PLC program may not contain.
bool plc_illegal_opcode(int opcode);

}  // namespace tavoc
