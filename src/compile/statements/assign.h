// Operand readers of the assignment and table-store statements.
#pragma once

#include "compile/pass_context.h"

namespace tavoc {

enum class OperandKind { constant, user_variable, state_variable, table_element, function, reg };

// One operand of an assignment's right side.
struct Operand {
    OperandKind kind = OperandKind::constant;
    // user variable: index 0..127; state variable: 0..52; register: 0..15;
    // table element: the index word; function of a user variable: its index;
    // constant: its value truncated toward zero.
    int value = 0;
    bool negated = false;    // a minus token stood in front of the operand
    bool evaluated = false;  // function of a constant: `constant` holds the result
    int table = 0;           // table element: 0 table_p, 1 table_v
    int function = 0;        // function: its keyword code (abs .. arctan)
    // constant: its value without the sign that `negated` records;
    // evaluated function: the result, sign included.
    double constant = 0.0;
};

// A number token in -2147483647..2147483647 (outside: error 9) or pi; the
// value is left in token_value. Any other token gives false silently.
bool read_constant(PassContext& ctx);

// The index of a table element from the current token: a constant 0..8191 or
// 0x8000 | the index of the variable holding it. Reads the next token on success.
bool read_table_index(PassContext& ctx, int* index_word);

// Reads one operand from the current token on. On success the current token
// is the operand's last token; on failure an error has been reported (token
// state 18) or the report is left to the caller.
bool read_operand(PassContext& ctx, Operand& op);

}  // namespace tavoc
