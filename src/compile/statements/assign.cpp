// Assignment statements var1..var128 = ... and the table stores
// table_p(i) = ... / table_v(i) = ...
//
// The controller computes with at most two operands per instruction, so an
// assignment is one operand, one unary form (NOT, a function, a register, a
// table element) or two operands around one operator. The instruction is
// chosen from the kinds of the operands and the operator after subtraction
// has been turned into addition of the negated right operand; real constants
// travel as controller floats (low, middle, exponent word).
#include "compile/statements/assign.h"

#include <cmath>
#include <initializer_list>

#include "compile/args.h"
#include "compile/cfloat.h"
#include "compile/handlers.h"
#include "core/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

constexpr int kNegateBit = 0x8000;
constexpr int kMaxTableIndex = 8191;
constexpr int kMaxMask = 65535;

// Opcodes of the arithmetic instructions.
enum : int {
    OP_CONSTANT = 22,
    OP_NEG_VAR_PLUS_K = 23,
    OP_VAR_PLUS_K = 24,
    OP_VAR_TIMES_K = 42,
    OP_VAR_DIV_K = 43,
    OP_NEG_STATE_PLUS_K = 44,
    OP_STATE_PLUS_K = 45,
    OP_STATE_TIMES_K = 46,
    OP_STATE_DIV_K = 47,
    OP_TABLE_LOAD = 52,
    OP_TABLE_STORE_K = 53,
    OP_TABLE_STORE_VAR = 54,
    OP_SIGN = 57,
    OP_FRAC = 58,
    OP_ABS = 59,
    OP_INT = 60,
    OP_VAR_PLUS_VAR = 61,
    OP_VAR_TIMES_VAR = 62,
    OP_VAR_DIV_VAR = 63,
    OP_STATE_PLUS_VAR = 64,
    OP_STATE_TIMES_VAR = 65,
    OP_STATE_DIV_VAR = 66,
    OP_K_DIV_VAR = 75,
    OP_SQRT = 76,
    OP_SIN = 77,
    OP_COS = 78,
    OP_TAN = 79,
    OP_ARCTAN = 80,
    OP_REGISTER = 97,
    OP_MASK_AND = 98,
    OP_MASK_OR = 99,
    OP_VAR_AND_VAR = 100,
    OP_VAR_OR_VAR = 101,
    OP_NOT = 102,
    OP_MASK_XOR = 104,
    OP_VAR_XOR_VAR = 105,
};

bool is_function_token(int code) {
    return code >= KW_ABS && code <= KW_ARCTAN;
}
bool is_register_token(int code) {
    return code >= KW_FIRST_REGISTER && code < KW_ENCHLT_REG;
}
bool is_state_token(int code) {
    return code >= KW_FIRST_STATE && code <= KW_LAST_STATE;
}

// Writes the words of an instruction and its count.
void fill(Instruction& ins, int opcode, std::initializer_list<int> words) {
    ins.hllcode = opcode;
    int k = 0;
    for (int w : words) ins.set(++k, w);
    ins.set_arg_count(k);
}

// d = constant: 0, t, d, low, middle, exponent.
void fill_constant(PassContext& ctx, int d, double c) {
    ControllerFloat f = encode_constant(c);
    fill(ctx.cur, OP_CONSTANT, {0, ctx.turbo_input, d, f.low, f.middle, f.exponent});
}

// Operand word and constant: 0, t, operand, low, middle, exponent, d.
void fill_operand_constant(PassContext& ctx, int opcode, int operand, double c, int d) {
    ControllerFloat f = encode_constant(c);
    fill(ctx.cur, opcode, {0, ctx.turbo_input, operand, f.low, f.middle, f.exponent, d});
}

// The constant's value with the sign of its own minus token.
double signed_constant(const Operand& k) {
    return k.negated ? -k.constant : k.constant;
}

int with_sign_bit(int word, bool negative) {
    return negative ? (word | kNegateBit) : word;
}

// Evaluates a function of a constant argument at compile time; false (error
// reported) for the square root of a negative number.
bool evaluate_function(PassContext& ctx, int function, double x, double* result) {
    switch (function) {
        case KW_ABS:
            *result = std::fabs(x);
            return true;
        case KW_SIGN:
            *result = x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
            return true;
        case KW_FRAC: {
            double whole = 0.0;
            *result = std::modf(x, &whole);
            return true;
        }
        case KW_INT:
            *result = std::trunc(x);
            return true;
        case KW_SQRT:
            if (x < 0.0) {
                error_at_token(ctx, 83);
                return false;
            }
            *result = std::sqrt(x);
            return true;
        case KW_SIN:
            *result = std::sin(x);
            return true;
        case KW_COS:
            *result = std::cos(x);
            return true;
        case KW_TAN:
            *result = std::tan(x);
            return true;
        default:
            *result = std::atan(x);
            return true;
    }
}

// "(" argument ")" of a function keyword: a user variable, or a constant
// that is evaluated here.
bool read_function(PassContext& ctx, Operand& op) {
    Lexer& lx = ctx.lex;
    op.kind = OperandKind::function;
    op.function = lx.token_code;
    if (!expect_open_paren(ctx)) return false;
    next_token(ctx);
    if (is_variable_token(lx.token_code)) {
        op.value = variable_index(lx.token_code);
        return expect_close_paren(ctx);
    }
    if (!read_constant(ctx)) return false;
    double x = lx.token_value;
    if (!expect_close_paren(ctx)) return false;
    double r = 0.0;
    if (!evaluate_function(ctx, op.function, x, &r)) return false;
    op.evaluated = true;
    op.constant = op.negated ? -r : r;
    op.value = trunc_int(op.constant);
    return true;
}

void set_constant(Operand& op, double c) {
    op.kind = OperandKind::constant;
    op.constant = c;
    op.value = trunc_int(c);
}

// The operator after the left operand, taken from the source characters:
// the tokenizer would read "-5" as a negative number and has no token for
// "*" and "^". Blanks on the current line are skipped; an operator found is
// consumed. Returns 0 when none follows.
int read_operator(PassContext& ctx) {
    Lexer& lx = ctx.lex;
    while (lx.current_char == ' ' && lx.pos < lx.work_len) next_char(ctx);
    switch (lx.current_char) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '&':
        case '|':
        case '^': {
            int c = lx.current_char;
            next_char(ctx);
            return c;
        }
        default:
            return 0;
    }
}

bool is_bit_operator(int op) {
    return op == '&' || op == '|' || op == '^';
}

// The NOT form "~ var": entered with "~" as the current token.
void compile_not(PassContext& ctx, int d) {
    Operand v;
    next_token(ctx);
    if (!read_operand(ctx, v)) {
        if (ctx.lex.token_code != TK_ERROR) error_at_token(ctx, 40);
        return;
    }
    if (v.negated) error_at_token(ctx, 12);
    if (v.kind != OperandKind::user_variable) {
        error_at_token(ctx, 40);
        return;
    }
    fill(ctx.cur, OP_NOT, {0, 0, v.value, d});
}

// A function of a user variable, or its value folded from a constant.
void compile_function(PassContext& ctx, const Operand& f, int d) {
    if (f.evaluated) {
        fill_constant(ctx, d, f.constant);
        return;
    }
    int opcode = 0;
    switch (f.function) {
        case KW_ABS:
            opcode = OP_ABS;
            break;
        case KW_SIGN:
            opcode = OP_SIGN;
            break;
        case KW_FRAC:
            opcode = OP_FRAC;
            break;
        case KW_INT:
            opcode = OP_INT;
            break;
        default:
            break;
    }
    if (opcode != 0) {
        fill(ctx.cur, opcode, {0, ctx.turbo_input, with_sign_bit(f.value, f.negated), d});
        return;
    }
    // sqrt, sin, cos, tan and arctan have no negated form.
    if (f.negated) {
        error_at_token(ctx, 79);
        return;
    }
    static const int kUnsigned[] = {OP_SQRT, OP_SIN, OP_COS, OP_TAN, OP_ARCTAN};
    fill(ctx.cur, kUnsigned[f.function - KW_SQRT], {0, ctx.turbo_input, f.value, d});
}

// Two constants: folded at compile time as written.
void fold_constants(PassContext& ctx, const Operand& l, const Operand& r, int op, int d) {
    // The controller's integer semantics of "&", "|" and "^" on reals are
    // unknown, so two constants joined by them are refused, not folded.
    if (is_bit_operator(op)) {
        error_at_token(ctx, 77);
        return;
    }
    double a = signed_constant(l);
    double b = signed_constant(r);
    double result = 0.0;
    switch (op) {
        case '+':
            result = a + b;
            break;
        case '-':
            result = a - b;
            break;
        case '*':
            result = a * b;
            break;
        default:
            if (b == 0.0) {
                error_at_token(ctx, 78);
                return;
            }
            result = a / b;
            break;
    }
    fill_constant(ctx, d, result);
}

// "&", "|" and "^": a user variable with a mask constant or with another
// user variable. No bit instruction takes a state variable.
void compile_bit_form(PassContext& ctx, const Operand& l, const Operand& r, int op, int d) {
    if (l.kind == OperandKind::state_variable || r.kind == OperandKind::state_variable) {
        error_at_token(ctx, 77);
        return;
    }
    bool with_mask = l.kind == OperandKind::constant || r.kind == OperandKind::constant;
    const Operand& v = l.kind == OperandKind::constant ? r : l;
    const Operand& other = &v == &l ? r : l;
    // Reported without ending the statement: several can come together.
    if (v.negated) error_at_token(ctx, 12);
    if (other.negated) error_at_token(ctx, 12);
    if (with_mask) {
        if (other.value > kMaxMask) error_at_token(ctx, 9);
        int opcode = op == '&' ? OP_MASK_AND : (op == '|' ? OP_MASK_OR : OP_MASK_XOR);
        fill(ctx.cur, opcode, {0, ctx.turbo_input, other.value & 0xFFFF, v.value, d});
    } else {
        int opcode = op == '&' ? OP_VAR_AND_VAR : (op == '|' ? OP_VAR_OR_VAR : OP_VAR_XOR_VAR);
        fill(ctx.cur, opcode, {0, ctx.turbo_input, l.value, r.value, d});
    }
}

// A user or state variable x with a constant k (in either order, `x_first`
// telling which was written first), with "+", "*" or "/".
void compile_with_constant(PassContext& ctx, const Operand& x, const Operand& k, bool x_first,
                           int op, int d) {
    bool state = x.kind == OperandKind::state_variable;
    bool product_negative = x.negated != k.negated;
    double product_constant = product_negative ? -k.constant : k.constant;
    switch (op) {
        case '+': {
            int opcode = state ? (x.negated ? OP_NEG_STATE_PLUS_K : OP_STATE_PLUS_K)
                               : (x.negated ? OP_NEG_VAR_PLUS_K : OP_VAR_PLUS_K);
            fill_operand_constant(ctx, opcode, x.value, signed_constant(k), d);
            return;
        }
        case '*':
            fill_operand_constant(ctx, state ? OP_STATE_TIMES_K : OP_VAR_TIMES_K, x.value,
                                  product_constant, d);
            return;
        default:  // '/'
            if (x_first) {
                if (k.constant == 0.0) {
                    error_at_token(ctx, 78);
                    return;
                }
                fill_operand_constant(ctx, state ? OP_STATE_DIV_K : OP_VAR_DIV_K, x.value,
                                      product_constant, d);
            } else {
                // The divisor is a variable (a state-variable divisor was refused).
                fill_operand_constant(ctx, OP_K_DIV_VAR, x.value, product_constant, d);
            }
            return;
    }
}

// Two variables, user or state (never both state), with "+", "*" or "/".
void compile_two_variables(PassContext& ctx, const Operand& l, const Operand& r, int op, int d) {
    bool mixed = l.kind != r.kind;
    // Mixed forms put the state variable first.
    const Operand& a = (mixed && r.kind == OperandKind::state_variable) ? r : l;
    const Operand& b = (&a == &l) ? r : l;
    if (op == '+') {
        fill(ctx.cur, mixed ? OP_STATE_PLUS_VAR : OP_VAR_PLUS_VAR,
             {0, ctx.turbo_input, with_sign_bit(a.value, a.negated),
              with_sign_bit(b.value, b.negated), d});
        return;
    }
    int opcode = op == '*' ? (mixed ? OP_STATE_TIMES_VAR : OP_VAR_TIMES_VAR)
                           : (mixed ? OP_STATE_DIV_VAR : OP_VAR_DIV_VAR);
    fill(ctx.cur, opcode,
         {0, ctx.turbo_input, with_sign_bit(a.value, a.negated != b.negated), b.value, d});
}

// The two-operand forms: L op R.
void compile_binary(PassContext& ctx, const Operand& l, Operand r, int op, int d) {
    if ((op == '*' || op == '/') && r.kind == OperandKind::table_element) {
        error_at_token(ctx, 77);
        return;
    }
    if (op == '/' && r.kind == OperandKind::state_variable) {
        error_at_token(ctx, 84);
        return;
    }
    if (l.kind == OperandKind::state_variable && r.kind == OperandKind::table_element) {
        error_at_token(ctx, 1);
        return;
    }
    if (r.kind != OperandKind::constant && r.kind != OperandKind::user_variable &&
        r.kind != OperandKind::state_variable) {
        error_at_token(ctx, 1);
        return;
    }
    if (l.kind == OperandKind::constant && r.kind == OperandKind::constant) {
        fold_constants(ctx, l, r, op, d);
        return;
    }
    if (l.kind == OperandKind::state_variable && r.kind == OperandKind::state_variable) {
        error_at_token(ctx, 81);
        return;
    }
    if (is_bit_operator(op)) {
        compile_bit_form(ctx, l, r, op, d);
        return;
    }
    // Subtraction is addition of the negated right operand.
    if (op == '-') {
        r.negated = !r.negated;
        op = '+';
    }
    if (r.kind == OperandKind::constant) {
        compile_with_constant(ctx, l, r, true, op, d);
    } else if (l.kind == OperandKind::constant) {
        compile_with_constant(ctx, r, l, false, op, d);
    } else {
        compile_two_variables(ctx, l, r, op, d);
    }
}

}  // namespace

bool read_constant(PassContext& ctx) {
    Lexer& lx = ctx.lex;
    if (lx.token_code == KW_PI) {
        lx.token_value = kPi;
        return true;
    }
    if (lx.token_code != TK_NUMBER) return false;
    if (!within(lx.token_value, -2147483647.0, 2147483647.0)) {
        error_at_token(ctx, 9);
        return false;
    }
    return true;
}

bool read_table_index(PassContext& ctx, int* index_word) {
    Lexer& lx = ctx.lex;
    if (is_variable_token(lx.token_code)) {
        *index_word = kNegateBit | variable_index(lx.token_code);
    } else if (lx.token_code == TK_NUMBER) {
        int index = trunc_int(lx.token_value);
        if (index < 0 || index > kMaxTableIndex) {
            error_at_token(ctx, 9);
            return false;
        }
        *index_word = index;
    } else {
        error_at_token(ctx, 18);
        return false;
    }
    next_token(ctx);
    return true;
}

bool read_operand(PassContext& ctx, Operand& op) {
    Lexer& lx = ctx.lex;
    op = Operand{};
    if (lx.token_code == TK_MINUS) {
        op.negated = true;
        next_token(ctx);
        if (lx.token_code == TK_ERROR) return false;
    }
    int code = lx.token_code;
    if (is_function_token(code)) return read_function(ctx, op);
    if (is_register_token(code)) {
        op.kind = OperandKind::reg;
        op.value = code - KW_FIRST_REGISTER;
        return true;
    }
    if (code == KW_TABLE_P || code == KW_TABLE_V) {
        op.kind = OperandKind::table_element;
        op.table = code - KW_TABLE_P;
        if (!expect_open_paren(ctx)) return false;
        next_token(ctx);
        if (!read_table_index(ctx, &op.value)) return false;
        if (lx.token_code != TK_RPAREN) {
            error_at_token(ctx, 11);
            return false;
        }
        return true;
    }
    if (is_state_token(code)) {
        op.kind = OperandKind::state_variable;
        op.value = code - KW_FIRST_STATE;
        if (ctx.turbo_mode && code >= KW_ADC1 && code <= KW_ADC6)
            ctx.turbo_input = code - KW_ADC1 + 1;
        return true;
    }
    if (is_variable_token(code)) {
        op.kind = OperandKind::user_variable;
        op.value = variable_index(code);
        return true;
    }
    if (!read_constant(ctx)) return false;
    set_constant(op, lx.token_value);
    return true;
}

void compile_assignment(PassContext& ctx, int destination) {
    Lexer& lx = ctx.lex;
    const int d = destination;
    ctx.turbo_input = 0;
    if (!expect_equals(ctx)) return;
    next_token(ctx);
    if (lx.token_code == TK_ERROR) return;

    Operand l;
    if (!read_operand(ctx, l)) {
        if (lx.token_code == TK_ERROR) return;
        if (lx.token_code == TK_TILDE) {
            compile_not(ctx, d);
            return;
        }
        error_at_token(ctx, 40);
        return;
    }
    if (lx.token_code == TK_ERROR) return;

    switch (l.kind) {
        case OperandKind::reg:
            if (l.negated) error_at_token(ctx, 12);
            fill(ctx.cur, OP_REGISTER, {0, ctx.turbo_input, l.value, d});
            return;
        case OperandKind::function:
            compile_function(ctx, l, d);
            return;
        case OperandKind::table_element:
            if (l.negated) error_at_token(ctx, 12);
            fill(ctx.cur, OP_TABLE_LOAD, {0, ctx.turbo_input, l.table, l.value, d});
            return;
        default:
            break;
    }

    int op = read_operator(ctx);
    Operand r;
    if (op == 0) {
        if (l.kind == OperandKind::constant) {
            fill_constant(ctx, d, signed_constant(l));
            return;
        }
        // A lone variable is stored as variable + 0.
        op = '+';
        set_constant(r, 0.0);
    } else {
        next_token(ctx);
        if (lx.token_code == TK_ERROR) return;
        if (!read_operand(ctx, r)) {
            error_at_token(ctx, 40);
            return;
        }
        if (lx.token_code == TK_ERROR) return;
    }
    compile_binary(ctx, l, r, op, d);
}

void compile_table_store(PassContext& ctx, int table) {
    Lexer& lx = ctx.lex;
    if (!expect_open_paren(ctx)) return;
    next_token(ctx);
    int index_word = 0;
    if (!read_table_index(ctx, &index_word)) return;
    if (lx.token_code != TK_RPAREN) {
        error_at_token(ctx, 11);
        return;
    }
    if (!expect_equals(ctx)) return;
    next_token(ctx);
    if (lx.token_code == TK_ERROR) return;
    // The table store has neither the leading 0 word nor turbo_input.
    if (lx.token_code == TK_NUMBER) {
        if (!read_constant(ctx)) return;
        ControllerFloat f = encode_constant(lx.token_value);
        fill(ctx.cur, OP_TABLE_STORE_K, {table, index_word, f.low, f.middle, f.exponent});
    } else if (is_variable_token(lx.token_code)) {
        fill(ctx.cur, OP_TABLE_STORE_VAR, {table, index_word, variable_index(lx.token_code)});
    } else {
        error_at_token(ctx, 13);
    }
}

}  // namespace tavoc
