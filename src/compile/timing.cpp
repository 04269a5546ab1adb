// Delays, the host interrupt, interrupt-register clearing and the one-nibble
// mode statements (timer_reset, pslew_reset, sine_on/off, table_on/off).
// Each compiles to an opcode of its own rather than to a controller command.
#include "compile/args.h"
#include "compile/handlers.h"
#include "core/diagnostics.h"
#include "lexer/numbers.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

// "(" number ")" with the number truncated and masked; error 31 when the
// argument is no number.
void masked_number_stmt(PassContext& ctx, int opcode, int mask) {
    if (!expect_open_paren(ctx) || !read_number_arg(ctx, 31)) return;
    int value = trunc_int(ctx.lex.token_value) & mask;
    if (!expect_close_paren(ctx)) return;
    ctx.cur.hllcode = opcode;
    ctx.cur.set(1, value);
    ctx.cur.set_arg_count(1);
}

}  // namespace

void delay_stmt(PassContext& ctx, int) {
    Lexer& lx = ctx.lex;
    if (!expect_open_paren(ctx)) return;
    next_token(ctx);
    int kind = 0;
    int value = 0;
    if (lx.token_code == TK_NUMBER) {
        if (!within(lx.token_value, 0.0, 65535.0)) {
            error_at_token(ctx, 9);
            return;
        }
        double samples = convert_value(ctx, VT_TIME16);
        if (lx.token_code == TK_ERROR) return;
        if (samples > 65535.0) {
            error_at_token(ctx, 9);
            return;
        }
        value = trunc_int(samples);
    } else if (is_variable_token(lx.token_code)) {
        kind = 1;
        value = variable_index(lx.token_code);
    } else {
        error_at_token(ctx, 1);
        return;
    }
    if (!expect_close_paren(ctx)) return;
    ctx.cur.hllcode = 25;
    ctx.cur.set(1, kind);
    ctx.cur.set(2, value);
    ctx.cur.set_arg_count(2);
}

void int_host_stmt(PassContext& ctx, int) {
    masked_number_stmt(ctx, 26, 0xFF);
}

void nibble_stmt(PassContext& ctx, int opcode) {
    masked_number_stmt(ctx, opcode, 0xF);
}

void int_reg_clr_stmt(PassContext& ctx, int) {
    Lexer& lx = ctx.lex;
    Instruction& ins = ctx.cur;
    if (!expect_open_paren(ctx) || !read_number_arg(ctx, 36)) return;
    if (lx.token_value > 255.0) {
        error_at_token(ctx, 9);
        return;
    }
    int m = trunc_int(lx.token_value);
    ins.set(1, m);
    // One value per register selected by bits 0..7 of m, at most eight.
    int values = 0;
    while (true) {
        next_token(ctx);
        if (lx.token_code == TK_RPAREN) break;
        if (lx.token_code != TK_COMMA) {
            error_at_token(ctx, 30);
            return;
        }
        next_token(ctx);
        if (!accept_list_number(ctx, values, 8)) return;
        if (!within(lx.token_value, -2147483647.0, 2147483647.0)) {
            error_at_token(ctx, 9);
            return;
        }
        ins.set(2 + values++, trunc_int(lx.token_value));
    }
    int wanted = count_bits8(m);
    if (!check_value_count(ctx, values, 1, wanted)) return;
    ins.hllcode = 41;
    ins.set_arg_count(1 + values);
}

}  // namespace tavoc
