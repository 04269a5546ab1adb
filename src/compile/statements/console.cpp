// Console statements: printing numbers, characters and text on the operator
// console, positioning its cursor and reading numbers and keys into user
// variables. Each has an opcode of its own (not a controller command).
#include "compile/args.h"
#include "compile/handlers.h"
#include "core/diagnostics.h"
#include "lexer/numbers.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

// The record holds 99 words: a string fills what its statement leaves.
constexpr int kMaxString = kMaxArgs - 1;
constexpr int kMaxStringXY = kMaxArgs - 4;

void finish(PassContext& ctx, int opcode, int arg_count) {
    ctx.cur.set_arg_count(arg_count);
    ctx.cur.hllcode = opcode;
}

// A coordinate or character code: a number reduced to its low 8 bits, or a
// variable (bit `bit` of the flags word).
bool read_byte_operand(PassContext& ctx, int bit, int& flags, int& value) {
    next_token(ctx);
    const Lexer& lx = ctx.lex;
    if (lx.token_code == TK_NUMBER) {
        value = trunc_int(lx.token_value) & 0xFF;
        return true;
    }
    if (is_variable_token(lx.token_code)) {
        value = variable_index(lx.token_code);
        flags |= 1 << bit;
        return true;
    }
    return fail_at_token(ctx, 29);
}

// x "," y of the positioned statements, into words 2 and 3 with their flags
// in word 1.
bool read_position(PassContext& ctx) {
    int flags = 0;
    int x = 0;
    int y = 0;
    if (!read_byte_operand(ctx, 0, flags, x) || !expect_comma(ctx) ||
        !read_byte_operand(ctx, 1, flags, y))
        return false;
    ctx.cur.set(1, flags);
    ctx.cur.set(2, x);
    ctx.cur.set(3, y);
    return true;
}

// A string argument of at most `limit` characters, stored as its length and
// one sign-extended character per word from word `word` on. A longer string
// cannot be represented in one record: error 28 ("Too Many Arguments").
bool read_string_arg(PassContext& ctx, int word, int limit, int* words) {
    next_token(ctx);
    const Lexer& lx = ctx.lex;
    if (lx.token_code != TK_STRING) return fail_at_token(ctx, 1);
    if (lx.token_len > limit) {
        return fail_here(ctx, 28);
    }
    ctx.cur.set(word++, lx.token_len);
    for (int i = 0; i < lx.token_len; ++i)
        ctx.cur.set(word++, static_cast<signed char>(lx.token_text[i]));
    *words = lx.token_len + 1;
    return true;
}

// The variable operand of cprintvarxy and cinputkey.
bool read_variable_arg(PassContext& ctx, int* index) {
    next_token(ctx);
    int tk = ctx.lex.token_code;
    if (is_variable_token(tk)) {
        *index = variable_index(tk);
        return true;
    }
    return fail_at_token(ctx, tk == TK_NUMBER ? 40 : 29);
}

// The second value of cprint and cinput: 0 .. 9999 in one word.
bool append_second_value(PassContext& ctx, int& word, unsigned& flags) {
    Lexer& lx = ctx.lex;
    if (is_variable_token(lx.token_code)) {
        append_variable(ctx.cur, word, flags, 1, lx.token_code);
        return true;
    }
    if (!within(lx.token_value, 0, 9999)) return fail_at_token(ctx, 9);
    double r = convert_value(ctx, VT_POSITION32);
    if (lx.token_code == TK_ERROR) return false;
    ctx.cur.set(word++, trunc_int(r));
    return true;
}

// "(" value ["," second value] ")" with max_values values.
void console_values(PassContext& ctx, int opcode, int max_values) {
    Lexer& lx = ctx.lex;
    if (!expect_open_paren(ctx)) return;
    int word = 2;
    unsigned flags = 0;
    int values = 0;
    bool want_separator = false;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        int tk = lx.token_code;
        if (tk != TK_NUMBER && !is_variable_token(tk)) {
            fail_at_token(ctx, 29);
            return;
        }
        if (values == max_values) {
            fail_at_token(ctx, 28);
            return;
        }
        bool ok = values == 0 ? append_wide_value(ctx, word, flags, 0)
                              : append_second_value(ctx, word, flags);
        if (!ok) return;
        ++values;
    }
    if (!closed) return;
    if (!check_value_count(ctx, values, max_values, max_values)) return;
    ctx.cur.set(1, static_cast<int>(flags));
    finish(ctx, opcode, word - 1);
}

}  // namespace

void cprint_stmt(PassContext& ctx, int opcode) {
    console_values(ctx, opcode, 2);
}

void print_stmt(PassContext& ctx, int opcode) {
    console_values(ctx, opcode, 1);
}

void cprintstrxy_stmt(PassContext& ctx, int opcode) {
    int words = 0;
    if (!expect_open_paren(ctx) || !read_position(ctx) || !expect_comma(ctx) ||
        !read_string_arg(ctx, 4, kMaxStringXY, &words) || !expect_close_paren(ctx))
        return;
    finish(ctx, opcode, 3 + words);
}

void cprintstr_stmt(PassContext& ctx, int opcode) {
    int words = 0;
    if (!expect_open_paren(ctx) || !read_string_arg(ctx, 1, kMaxString, &words) ||
        !expect_close_paren(ctx))
        return;
    finish(ctx, opcode, words);
}

void cprintvarxy_stmt(PassContext& ctx, int opcode) {
    int index = 0;
    if (!expect_open_paren(ctx) || !read_position(ctx) || !expect_comma(ctx) ||
        !read_variable_arg(ctx, &index) || !expect_close_paren(ctx))
        return;
    ctx.cur.set(4, index);
    finish(ctx, opcode, 4);
}

void cprintcursor_stmt(PassContext& ctx, int opcode) {
    if (!expect_open_paren(ctx) || !read_position(ctx) || !expect_close_paren(ctx)) return;
    finish(ctx, opcode, 3);
}

void cprintcommand_stmt(PassContext& ctx, int opcode) {
    if (!expect_open_paren(ctx) || !read_number_arg(ctx, 5)) return;
    int n = trunc_int(ctx.lex.token_value) & 0xFF;
    if (!expect_close_paren(ctx)) return;
    ctx.cur.set(1, n);
    finish(ctx, opcode, 1);
}

void cprintchar_stmt(PassContext& ctx, int opcode) {
    int flags = 0;
    int c = 0;
    if (!expect_open_paren(ctx) || !read_byte_operand(ctx, 0, flags, c) || !expect_close_paren(ctx))
        return;
    ctx.cur.set(1, flags);
    ctx.cur.set(2, c);
    finish(ctx, opcode, 2);
}

void cinputkey_stmt(PassContext& ctx, int opcode) {
    int index = 0;
    if (!expect_open_paren(ctx) || !read_variable_arg(ctx, &index) || !expect_close_paren(ctx))
        return;
    ctx.cur.set(1, index);
    finish(ctx, opcode, 1);
}

}  // namespace tavoc
