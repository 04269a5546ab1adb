// Parameter statements: the controller command records (opcode 5) that set
// single values, value pairs and per-axis values, plus the helpers of the
// statement loop for words that stand where no statement may start.
#include "compile/args.h"
#include "compile/handlers.h"
#include "core/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/numbers.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

bool single_axis_bit(double n) {
    return n == 1 || n == 2 || n == 4 || n == 8;
}

// The accepted numbers of the single-value settings, by command code.
bool single_value_accepted(int code, double n) {
    switch (code) {
        case 95:  // offset: one axis
            return single_axis_bit(n);
        case 97:  // en_bufbrk
            return within(n, 1, 255);
        case 135:  // sync
            return within(n, 0, 1);
        default:  // axis masks of the start/stop/table/gear/cam family
            return within(n, 1, 15);
    }
}

// keyword "(" number: the number must be there (error 31).
bool read_single_number(PassContext& ctx) {
    return expect_open_paren(ctx) && read_number_arg(ctx, 31);
}

// Operand kinds of a notch position.
enum class Kind { number, variable, other };

Kind kind_of(int code) {
    if (code == TK_NUMBER) return Kind::number;
    if (is_variable_token(code)) return Kind::variable;
    return Kind::other;
}

// notch(axis, f, q): checks one value by the rule of its position (counted
// cyclically) and gives the word it emits; false after an error.
bool notch_value(PassContext& ctx, int position, int* word) {
    Kind kind = kind_of(ctx.lex.token_code);
    double n = ctx.lex.token_value;
    int error = 0;
    if (kind == Kind::other) {
        error = 1;
    } else if (position % 3 == 1) {  // frequency: number or variable
        if (kind == Kind::variable) {
            *word = variable_index(ctx.lex.token_code);
            return true;
        }
        if (!within(n, 0, 1650)) error = 9;
    } else if (kind == Kind::variable) {
        error = 29;
    } else if (position % 3 == 0) {  // axis: a single axis bit
        if (!single_axis_bit(n)) error = 31;
    } else if (!within(n, 0, 1)) {  // quality
        error = 9;
    }
    if (error != 0) {
        error_at_token(ctx, error);
        return false;
    }
    *word = trunc_int(n);
    return true;
}

}  // namespace

void single_value_stmt(PassContext& ctx, int code) {
    if (!read_single_number(ctx)) return;
    double n = ctx.lex.token_value;
    if (!single_value_accepted(code, n)) {
        error_at_token(ctx, 9);
        return;
    }
    if (!expect_close_paren(ctx)) return;
    ctx.cur.set(2, trunc_int(n));
    set_command_record(ctx, code, 2);
}

void en_index_stmt(PassContext& ctx, int code) {
    if (!read_single_number(ctx)) return;
    int n = trunc_int(ctx.lex.token_value);
    if (!expect_close_paren(ctx)) return;
    // The index input belongs to exactly one axis.
    if (count_axes(n) != 1) {
        error_at_token(ctx, 35);
        return;
    }
    ctx.cur.set(2, n);
    set_command_record(ctx, code, 2);
}

void en_probe_stmt(PassContext& ctx, int code) {
    if (!read_single_number(ctx)) return;
    double n = ctx.lex.token_value;
    if (!within(n, 0, 15)) {
        error_at_token(ctx, 9);
        return;
    }
    if (!expect_comma(ctx) || !read_number_arg(ctx, 29)) return;
    double m = ctx.lex.token_value;
    if (m != 1 && m != 2) {
        error_at_token(ctx, 36);
        return;
    }
    if (!expect_close_paren(ctx)) return;
    ctx.cur.set(2, trunc_int(n));
    ctx.cur.set(3, trunc_int(m));
    set_command_record(ctx, code, 3);
}

void vecchg_stmt(PassContext& ctx, int code) {
    if (!read_single_number(ctx)) return;
    int n = trunc_int(ctx.lex.token_value);
    if (!expect_comma(ctx) || !read_number_arg(ctx, 29)) return;
    double m = ctx.lex.token_value;
    if (!within(m, 0, 255)) {
        error_at_token(ctx, 9);
        return;
    }
    if (!expect_close_paren(ctx)) return;
    ctx.cur.set(2, n);
    ctx.cur.set(3, trunc_int(m));
    set_command_record(ctx, code, 3);
}

void raw_axis_stmt(PassContext& ctx, int code) {
    if (!read_axis_integers(ctx)) return;
    set_command_record(ctx, code, ctx.cur.arg_count());
}

void axis32_stmt(PassContext& ctx, int code) {
    if (!read_axis_list_32(ctx, VT_POSITION32)) return;
    set_command_record(ctx, code, ctx.cur.arg_count());
}

void voltage_axis_stmt(PassContext& ctx, int code) {
    if (!read_axis_list_16(ctx, VT_VOLTAGE)) return;
    set_command_record(ctx, code, ctx.cur.arg_count());
}

void errhlt_stmt(PassContext& ctx, int code) {
    // Error limits are 16-bit counts.
    if (!read_axis_values(ctx, VT_POSITION32, false, {-32768.0, 32767.0, true})) return;
    set_command_record(ctx, code, ctx.cur.arg_count());
}

void en_posbrk_stmt(PassContext& ctx, int code) {
    if (!read_axis_values(ctx, VT_POSITION32, true, {-2147483647.0, 2147483647.0, true})) return;
    set_command_record(ctx, code, ctx.cur.arg_count());
}

void en_enchlt_stmt(PassContext& ctx, int code) {
    Lexer& lx = ctx.lex;
    Instruction& ins = ctx.cur;
    if (!expect_open_paren(ctx) || !read_number_arg(ctx, 36)) return;
    ins.set(2, trunc_int(lx.token_value));
    int mask = 0;
    if (!expect_comma(ctx) || !read_mask_number(ctx, 31, &mask)) return;
    ins.set(3, mask);

    int values = 0;
    int word = 4;
    bool want_separator = true;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        if (!accept_list_number(ctx, values, 4)) return;
        if (!within(lx.token_value, 0, 65535)) {
            error_at_token(ctx, 9);
            return;
        }
        append_byte_pair(ins, word, trunc_int(lx.token_value));
        ++values;
    }
    if (!closed) return;
    // A mask without axes and without values is a valid statement here.
    if (!check_value_count(ctx, values, 0, count_axes(mask))) return;
    set_command_record(ctx, code, word - 1);
}

void notch_stmt(PassContext& ctx, int code) {
    Lexer& lx = ctx.lex;
    if (!expect_open_paren(ctx)) return;
    int words[3] = {};
    int flags = 0;
    int values = 0;
    bool want_separator = false;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        int w = 0;
        if (!notch_value(ctx, values, &w)) return;
        if (values == 3) {
            error_at_token(ctx, 28);
            return;
        }
        words[values] = w;
        if (values == 1 && is_variable_token(lx.token_code)) flags = 2;
        ++values;
    }
    if (!closed) return;
    if (!check_value_count(ctx, values, 3, 3)) return;
    ctx.cur.set(2, flags);
    ctx.cur.set(3, words[0]);
    ctx.cur.set(4, words[1]);
    ctx.cur.set(5, words[2]);
    set_command_record(ctx, code, 5);
}

void tavo_autostart_stmt(PassContext& ctx, int code) {
    if (!expect_open_paren(ctx)) return;
    next_token(ctx);
    int tk = ctx.lex.token_code;
    if (tk != KW_ON && tk != KW_OFF) {
        error_at_token(ctx, 1);
        return;
    }
    if (!expect_close_paren(ctx)) return;
    ctx.cur.set(2, tk == KW_ON ? 0x55 : 0);
    set_command_record(ctx, code, 2);
}

void argument_word_stmt(PassContext& ctx, int) {
    error_at_token(ctx, 1);
}

// The preparation stages have already acted on these lines.
void discard_line_stmt(PassContext& ctx, int) {
    ctx.lex.token_code = TK_ERROR;
}

// Recognised words without a statement: rejected in both passes (the report
// itself only prints in pass 2), so that both passes count the same records.
void rejected_stmt(PassContext& ctx, int) {
    fail_here(ctx, 1);
}

}  // namespace tavoc
