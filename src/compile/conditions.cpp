#include "compile/conditions.h"

#include "compile/args.h"
#include "compile/cfloat.h"
#include "core/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

// Base code the controller adds the operator offset to when the right
// operand is a variable, and when a bit test has a literal mask.
constexpr int kVariableRight = 84;
constexpr int kLiteralMask = 140;
// Base code of "~varN" bit tests.
constexpr int kNegatedVariable = 172;
constexpr int kVariableBase = 30;

// One comparison: its word count (3 or 5) and words.
struct Block {
    int n = 0;
    int w[5] = {};
};

// The left operands of a comparison, by group.
struct OperandGroup {
    int base = 0;
    int index = 0;
    double low = -2147483647.0;
    double high = 2147483647.0;
};

bool operand_group(int code, OperandGroup& g) {
    struct Range {
        int first, last, base;
    };
    static const Range kGroups[] = {
        {35, 38, 2},   // cpos1..4
        {39, 42, 9},   // pos1..4
        {43, 46, 16},  // cvel1..4
        {47, 50, 37},  // vel1..4
        {51, 54, 23},  // err1..4
        {55, 58, 44},  // index_pos1..4
        {59, 62, 51},  // probe_pos1..4
        {63, 66, 65},  // vect4_par1..4
        {67, 70, 79},  // camcount1..4
        {71, 81, 72},  // icubcount, timer1..4, pslew1_flag..4, time_out_flag
        {82, 87, 58},  // adc1..6
        {KW_VAR1, KW_VAR128, kVariableBase},
    };
    for (const Range& r : kGroups) {
        if (code >= r.first && code <= r.last) {
            g.base = r.base;
            g.index = code - r.first;
            g.low = -2147483647.0;
            g.high = 2147483647.0;
            if (r.base == 16) {  // commanded velocity: a 24-bit quantity
                g.low = -16777216.0;
                g.high = 16777216.0;
            }
            return true;
        }
    }
    return false;
}

bool is_state_variable(int code) {
    return code >= KW_FIRST_STATE && code <= KW_LAST_STATE;
}
bool is_register(int code) {
    return code >= KW_FIRST_REGISTER && code <= KW_ENCHLT_REG;
}

// Input-register group that a register test reads (the fast inputs that a
// turbo program has to fetch); `negated` selects the group for "~reg".
int register_group(int code, bool negated) {
    static const int kGroup[17] = {10, 8, 9, 11, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 6, 7, 0};
    static const int kNegatedGroup[17] = {10, 8, 9, 11, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 6, 7, 0};
    int i = code - KW_FIRST_REGISTER;
    return negated ? kNegatedGroup[i] : kGroup[i];
}

void literal_block(Block& b, int code, int index, double value) {
    ControllerFloat f = encode_constant(value);
    b.n = 5;
    b.w[0] = code;
    b.w[1] = index;
    b.w[2] = f.low;
    b.w[3] = f.middle;
    b.w[4] = f.exponent;
}

void three_word_block(Block& b, int w1, int w2, int w3) {
    b.n = 3;
    b.w[0] = w1;
    b.w[1] = w2;
    b.w[2] = w3;
}

// "[~] register & mask", entered with the register token read.
bool read_register_test(PassContext& ctx, int negation, Block& b) {
    Lexer& lx = ctx.lex;
    int reg = lx.token_code - KW_FIRST_REGISTER;
    next_token(ctx);
    if (lx.token_code != TK_AMPERSAND) return fail_at_token(ctx, 16);
    next_token(ctx);
    if (lx.token_code != TK_NUMBER) return fail_at_token(ctx, 41);
    if (!(lx.token_value > 0.0 && lx.token_value <= 65535.0)) return fail_at_token(ctx, 9);
    three_word_block(b, negation, reg, trunc_int(lx.token_value));
    return true;
}

// Mirrored operator offset: "a OP b" read as "b OP' a".
int mirrored(int offset) {
    static const int kMirror[6] = {1, 0, 2, 4, 3, 5};
    return kMirror[offset];
}

// "left operator right" with the left operand's group already known.
bool read_operand_comparison(PassContext& ctx, const OperandGroup& g, Block& b) {
    Lexer& lx = ctx.lex;
    next_token(ctx);
    int op = lx.token_code;
    bool bit_test = op == TK_AMPERSAND || op == TK_BAR;
    bool comparison = op >= TK_GREATER && op <= TK_NOT_EQUAL;
    if (!bit_test && !comparison) return fail_at_token(ctx, 12);
    if (comparison && g.base == kNegatedVariable) return fail_at_token(ctx, 12);
    int offset = bit_test ? (op == TK_AMPERSAND ? 0 : 1) : op - TK_GREATER;
    int code = g.base + offset;

    next_token(ctx);
    int right = lx.token_code;
    if (right == TK_NUMBER || right == KW_PI) {
        double value = right == KW_PI ? kPi : lx.token_value;
        if (bit_test) {
            // pi as a mask is the literal mask 3, in the literal-mask block
            // (a block of the comparison's code with only three words would
            // throw the controller off the rest of the condition).
            if (right == TK_NUMBER && !within(value, 0.0, 65535.0)) return fail_at_token(ctx, 9);
            if (g.base != kNegatedVariable) code += kLiteralMask;
            three_word_block(b, code, g.index, trunc_int(value));
            return true;
        }
        if (right == TK_NUMBER && !within(value, g.low, g.high)) return fail_at_token(ctx, 9);
        literal_block(b, code, g.index, value);
        return true;
    }
    // A bit test against a variable would share its code with ">" or "<"
    // against a variable, which the controller cannot tell apart: the mask
    // of a bit test must be written as a number.
    if (is_variable_token(right)) {
        if (bit_test) return fail_at_token(ctx, 41);
        three_word_block(b, code + kVariableRight, g.index, variable_index(right));
        return true;
    }
    if (is_state_variable(right) && g.base == kVariableBase) {
        if (bit_test) return fail_at_token(ctx, 41);
        OperandGroup sv;
        operand_group(right, sv);
        three_word_block(b, mirrored(offset) + sv.base + kVariableRight, sv.index, g.index);
        return true;
    }
    return fail_at_token(ctx, 29);
}

// One comparison without its optional parentheses, from its first token on.
bool read_comparison_proper(PassContext& ctx, Block& b) {
    Lexer& lx = ctx.lex;
    next_token(ctx);
    int code = lx.token_code;
    if (is_register(code)) {
        ctx.turbo_input = register_group(code, false);
        return read_register_test(ctx, 0, b);
    }
    OperandGroup g;
    if (code == TK_TILDE) {
        next_token(ctx);
        code = lx.token_code;
        if (is_register(code)) {
            ctx.turbo_input = register_group(code, true);
            return read_register_test(ctx, 1, b);
        }
        if (!is_variable_token(code)) return fail_at_token(ctx, 12);
        g.base = kNegatedVariable;
        g.index = variable_index(code);
        return read_operand_comparison(ctx, g, b);
    }
    if (operand_group(code, g)) return read_operand_comparison(ctx, g, b);
    return fail_at_token(ctx, 16);
}

struct Parens {
    int open = 1;
    int close = 0;
};

// One comparison, parenthesised or (only the first one) bare.
bool read_comparison(PassContext& ctx, const Condition& cond, Parens& p, Block& b) {
    Lexer& lx = ctx.lex;
    skip_blanks(ctx);
    if (lx.current_char == '(') {
        next_char(ctx);
        ++p.open;
        if (!read_comparison_proper(ctx, b)) return false;
        next_token(ctx);
        if (lx.token_code != TK_RPAREN) return fail_at_token(ctx, 11);
        ++p.close;
        return true;
    }
    // A later comparison must bring its own "(": the conjunction is still
    // the current token, and nothing of the comparison is read (its text
    // may well be no token at all).
    if (cond.comparisons > 0) return fail_at_token(ctx, 10);
    return read_comparison_proper(ctx, b);
}

}  // namespace

bool read_condition(PassContext& ctx, Condition& cond) {
    Lexer& lx = ctx.lex;
    cond = Condition{};
    if (!expect_open_paren(ctx)) return false;
    Parens p;
    int conjunctions = 0;
    int conjunction = 0;  // and
    while (true) {
        Block b;
        if (!read_comparison(ctx, cond, p, b)) return false;
        if (cond.word_count + b.n + 1 > kMaxConditionWords) return fail_at_token(ctx, 28);
        for (int i = 0; i < b.n; ++i) cond.words[cond.word_count++] = b.w[i];
        cond.words[cond.word_count++] = conjunction;
        ++cond.comparisons;

        next_token(ctx);
        int code = lx.token_code;
        if (code == TK_RPAREN) {
            ++p.close;
            if (p.close != p.open) return fail_at_token(ctx, 11);
            if (cond.comparisons != conjunctions + 1) return fail_at_token(ctx, 12);
            return true;
        }
        if (code != KW_AND && code != KW_OR) return fail_at_token(ctx, 12);
        conjunction = code == KW_OR ? 1 : 0;
        ++conjunctions;
    }
}

}  // namespace tavoc
