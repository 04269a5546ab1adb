// Gearing of slave axes to a master axis, the controller reset, the reset of
// the controller's variables, the block transfer rate, the integrator limits
// and the signature request.
#include <cmath>

#include "compile/args.h"
#include "compile/handlers.h"
#include "compile/statements/axis_values.h"
#include "compile/statements/motion.h"
#include "core/diagnostics.h"
#include "lexer/numbers.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

// The confirmation value that guards the reset command; the record carries
// it twice.
constexpr int kResetSignature = 0xA5;

// Gear ratios are 16-bit signed fixed point with seven fractional bits.
constexpr double kRatioMin = -256.0;
constexpr double kRatioMax = 255.9921875;

struct GearForm {
    bool with_positions;  // gear_pos: ratio and position per slave
    bool with_probe;      // gear_probe: probe input P after M
    int max_values;       // a value arriving after this many is error 28 (0: by words)
};

// "(" N "," M ["," P]: the master axis, the slave mask and the probe input.
bool read_gear_head(PassContext& ctx, const GearForm& form, int* slaves) {
    if (!read_master_slaves(ctx, slaves)) return false;
    if (form.with_probe) {
        int probe = 0;
        if (!expect_comma(ctx) || !read_mask_number(ctx, 80, &probe)) return false;
        if (probe != 1 && probe != 2) return fail_at_token(ctx, 80);
        ctx.cur.set(4, probe);
    }
    return true;
}

// A gear ratio as trunc(r x 128), refused when it does not fit or is 0.
bool convert_ratio(PassContext& ctx, int* out) {
    double r = ctx.lex.token_value;
    double encoded = std::trunc(r * 128.0);
    if (r < kRatioMin || r > kRatioMax) return fail_at_token(ctx, 73);
    if (encoded == 0) return fail_at_token(ctx, 72);
    *out = static_cast<int>(encoded);
    return true;
}

void compile_gear(PassContext& ctx, int code, const GearForm& form) {
    Lexer& lx = ctx.lex;
    Instruction& ins = ctx.cur;
    int slaves = 0;
    if (!read_gear_head(ctx, form, &slaves)) return;
    const int flags_word = form.with_probe ? 5 : 4;
    int word = flags_word + 1;
    int values = 0;
    unsigned flags = 0;
    bool want_separator = true;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        int tk = lx.token_code;
        if (tk == TK_NUMBER || is_variable_token(tk)) {
            bool full =
                form.max_values > 0 ? values >= form.max_values : word - (flags_word + 1) > 19;
            if (full) {
                fail_at_token(ctx, 28);
                return;
            }
        }
        bool position = form.with_positions && values % 2 == 1;
        if (tk == TK_NUMBER) {
            int v = 0;
            if (position) {
                if (!convert_motion_number(ctx, kMotionPosition, &v)) return;
                append_word_pair(ins, word, v);
            } else {
                if (!convert_ratio(ctx, &v)) return;
                ins.set(word++, v & 0xFFFF);
            }
        } else if (is_variable_token(tk)) {
            append_variable(ins, word, flags, values, tk);
        } else {
            fail_at_token(ctx, 29);
            return;
        }
        ++values;
    }
    if (!closed) return;
    int expected = count_axes(slaves) * (form.with_positions ? 2 : 1);
    if (!check_value_count(ctx, values, 1, expected)) return;
    ins.set(flags_word, static_cast<int>(flags));
    set_command_record(ctx, code, word - 1);
}

// A record of the command code alone, from "(" ")".
void compile_empty(PassContext& ctx, int code) {
    if (!expect_open_paren(ctx)) return;
    if (!expect_close_paren(ctx)) return;
    set_command_record(ctx, code, 1);
}

}  // namespace

void gear_stmt(PassContext& ctx, int code) {
    compile_gear(ctx, code, {false, false, 5});
}

void gear_pos_stmt(PassContext& ctx, int code) {
    compile_gear(ctx, code, {true, false, 0});
}

void gear_probe_stmt(PassContext& ctx, int code) {
    compile_gear(ctx, code, {false, true, 4});
}

void reset_stmt(PassContext& ctx, int code) {
    Lexer& lx = ctx.lex;
    if (!expect_open_paren(ctx)) return;
    int values = 0;
    // A value is due right after "(", so "reset()" lacks a number there.
    bool want_separator = false;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        if (!accept_list_number(ctx, values, 2)) return;
        if (lx.token_value != kResetSignature) {
            fail_at_token(ctx, 37);
            return;
        }
        ++values;
    }
    if (!closed) return;
    if (!check_value_count(ctx, values, 2, 2)) return;
    ctx.cur.set(2, kResetSignature);
    ctx.cur.set(3, kResetSignature);
    set_command_record(ctx, code, 3);
}

void reset_vars_stmt(PassContext& ctx, int code) {
    compile_empty(ctx, code);
}

void sighll_stmt(PassContext& ctx, int code) {
    compile_empty(ctx, code);
}

void btrate_stmt(PassContext& ctx, int code) {
    if (!expect_open_paren(ctx) || !read_number_arg(ctx, 31)) return;
    int rate = trunc_int(ctx.lex.token_value);
    if (!expect_close_paren(ctx)) return;
    if (rate < 0 || rate > 3) {
        fail_at_token(ctx, 36);
        return;
    }
    ctx.cur.set(2, rate);
    set_command_record(ctx, code, 2);
}

void kilim_stmt(PassContext& ctx, int code) {
    read_axis_bytes_statement(ctx, code, 0, 14);
}

}  // namespace tavoc
