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

// Opcodes that the PLC program may not contain.
bool plc_illegal_opcode(int opcode);

}  // namespace tavoc
