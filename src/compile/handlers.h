// Every statement handler of the dispatch table, declared from the rows of
// lang/statements.def that name it: a new row's handler is declared by the
// row, and a handler that the row names but no file defines fails the link.
// A handler is entered with its keyword token read; it reads the rest of the
// statement, fills ctx.cur on success, or reports a diagnostic and leaves
// hllcode 0. Its int parameter is what the row's param column gives it (0, 1,
// the row's opcode or command code, or the variable's index). The handlers
// live by family: compile/blocks.cpp, programs.cpp and timing.cpp, and
// compile/statements/ (assignments, motion, settings, console, tables,
// motor, inputs and outputs).
#pragma once

#include "compile/pass_context.h"

namespace tavoc {

// The same handler may stand in several rows and in both passes; repeated
// declarations of one function are harmless.
#define TAVO_STATEMENT(code, kind, pass1, param1, pass2, param2, ...) \
    void pass1(PassContext& ctx, int param);                          \
    void pass2(PassContext& ctx, int param);
#define TAVO_ASSIGNMENT(first, last, handler) void handler(PassContext& ctx, int destination);
#define TAVO_RECORD(...)
#define TAVO_WORD(...)
#define TAVO_FAMILY(...)
#include "lang/statements.def"
#undef TAVO_STATEMENT
#undef TAVO_ASSIGNMENT
#undef TAVO_RECORD
#undef TAVO_WORD
#undef TAVO_FAMILY

}  // namespace tavoc
