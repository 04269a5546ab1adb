// Digital outputs and input states. The number of values of outp_on,
// outp_off and inp_state follows the I/O hardware of the installation (the
// controller options): four per expansion unit, or the standard groups,
// doubled by the Acc4 accessory.
#include "compile/args.h"
#include "compile/handlers.h"
#include "core/diagnostics.h"
#include "core/options.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

// One record holds at most 12 expansion units (96 words of outputs, 97 of
// input states).
constexpr int kMaxExpansionUnits = 12;

// The number of expansion units, or -1 (error 28 at the keyword) when the
// option asks for more values than a record holds. The options are read
// afresh for every statement, in one read of the file.
int expansion_units(PassContext& ctx, const ControllerOptions& options) {
    int32_t units = options.ioexp;
    if (units >= 0 && units <= kMaxExpansionUnits) return units;
    error_at_token(ctx, 28);
    return -1;
}

// Takes the current token as a plain number (error 29) and appends its byte
// pair. A token the tokenizer has rejected is already reported.
bool append_number(PassContext& ctx, int& word) {
    if (ctx.lex.token_code == TK_ERROR) return false;
    if (ctx.lex.token_code != TK_NUMBER) return fail_at_token(ctx, 29);
    append_byte_pair(ctx.cur, word, trunc_int(ctx.lex.token_value));
    return true;
}

// `count` numbers separated by commas; a missing comma ends the statement.
bool read_numbers(PassContext& ctx, int count, int& word) {
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !expect_comma(ctx)) return false;
        next_token(ctx);
        if (!append_number(ctx, word)) return false;
    }
    return true;
}

// Between two arguments: a token other than "," is reported (error 30) and
// passed over; the next argument is then the token after it.
void read_separator_then_token(PassContext& ctx) {
    next_token(ctx);
    if (ctx.lex.token_code != TK_COMMA) error_at_token(ctx, 30);
    next_token(ctx);
}

}  // namespace

void outp_stmt(PassContext& ctx, int opcode) {
    ControllerOptions options = controller_options(ctx);
    int units = expansion_units(ctx, options);
    if (units < 0 || !expect_open_paren(ctx)) return;
    int count = units > 0 ? 4 * units : (options.acc4 != 0 ? 2 : 1);
    int word = 1;
    if (!read_numbers(ctx, count, word) || !expect_close_paren(ctx)) return;
    ctx.cur.set_arg_count(word - 1);
    ctx.cur.hllcode = opcode;
}

void inp_state_stmt(PassContext& ctx, int code) {
    ControllerOptions options = controller_options(ctx);
    int units = expansion_units(ctx, options);
    if (units < 0 || !expect_open_paren(ctx)) return;
    int word = 2;
    if (units > 0) {
        if (!read_numbers(ctx, 4 * units, word)) return;
    } else {
        int count = options.acc4 != 0 ? 4 : 2;
        next_token(ctx);
        for (int i = 0; i < count; ++i) {
            if (i > 0) read_separator_then_token(ctx);
            if (!append_number(ctx, word)) return;
        }
    }
    if (!expect_close_paren(ctx)) return;
    set_command_record(ctx, code, word - 1);
}

void outp_time_stmt(PassContext& ctx, int) {
    constexpr int kOutpTimeCode = 136;
    Instruction& ins = ctx.cur;
    if (!expect_open_paren(ctx)) return;
    next_token(ctx);
    for (int k = 2; k <= 4; ++k) {
        if (k > 2) read_separator_then_token(ctx);
        if (ctx.lex.token_code != TK_NUMBER) {
            error_at_token(ctx, 5);
            return;
        }
        ins.set(k, trunc_int(ctx.lex.token_value));
    }
    int word = 6;
    unsigned flags = 0;
    for (int bit = 0; bit < 2; ++bit) {
        read_separator_then_token(ctx);
        if (!append_wide_value(ctx, word, flags, bit)) return;
    }
    if (!expect_close_paren(ctx)) return;
    ins.set(5, static_cast<int>(flags));
    set_command_record(ctx, kOutpTimeCode, word - 1);
}

}  // namespace tavoc
