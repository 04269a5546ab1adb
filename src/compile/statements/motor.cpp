// Motor, current-loop and servo settings: controller command records
// (opcode 5) that configure each axis's servo loop, motor and power stage.
#include "compile/args.h"
#include "compile/handlers.h"
#include "compile/statements/axis_values.h"
#include "core/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/numbers.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

// Velocities are 32-bit fixed-point numbers with 16 fraction bits. A decimal
// literal is in counts per sample and gets the 16 fraction bits here; a
// hexadecimal literal already is the fixed-point pattern.
bool scale_velocity(PassContext& ctx, int* out) {
    Lexer& lx = ctx.lex;
    if (!lx.token_is_hex) lx.token_value *= 65536.0;
    double r = convert_value(ctx, VT_VELOCITY);
    if (lx.token_code == TK_ERROR) return false;
    *out = trunc_int(r);
    return true;
}

// Acceleration limits are fractions with 15 fraction bits; the written word
// is the low 16 bits, so 2 (the largest accepted) wraps to 0.
bool scale_acc_fraction(PassContext& ctx, int* out) {
    ctx.lex.token_value *= 32768.0;
    double r = convert_value(ctx, VT_ACCELERATION);
    if (ctx.lex.token_code == TK_ERROR) return false;
    *out = trunc_int(r);
    return true;
}

// The PWM stage divides its 6.4 MHz clock by divisor + 1.
bool scale_pwm_divisor(PassContext& ctx, int* out) {
    *out = trunc_int(6400000.0 / ctx.lex.token_value - 1.0);
    return true;
}

int motor_technology(const Lexer& lex) {
    switch (lex.token_code) {
        case KW_AC_IND:
            return 1;
        case KW_BRUSHLESS_DC:
            return 0x31;
        case KW_DC:
            return 0;
        default:
            return -1;
    }
}

// A vector switch: the number 0 or 1 as written, or on/off.
int vector_switch(const Lexer& lex) {
    if (lex.token_code == KW_ON) return 1;
    if (lex.token_code == KW_OFF) return 0;
    if (lex.token_code == TK_NUMBER && (lex.token_value == 0.0 || lex.token_value == 1.0))
        return static_cast<int>(lex.token_value);
    return -1;
}

constexpr ValueRule kWord15{.minimum = 0, .maximum = 32767};

// An axis statement with `group` values per axis, as many as four axes take.
AxisStatement groups_of(const ValueRule* rules, int group, bool flags_word) {
    AxisStatement st;
    st.list.rules = rules;
    st.list.group = group;
    st.list.max_values = 4 * group;
    st.flags_word = flags_word;
    return st;
}

// A statement with one value per axis read by the rule, flags word included.
void one_per_axis(PassContext& ctx, int code, const ValueRule& rule, bool count_words = false) {
    AxisStatement st = groups_of(&rule, 1, true);
    st.count_words = count_words;
    st.min_words = count_words ? 1 : 0;
    read_axis_statement(ctx, code, st);
}

// The number of axis pairs (1-2 and 3-4) the mask touches.
int count_pairs(int mask) {
    return ((mask & 0x3) != 0) + ((mask & 0xC) != 0);
}

}  // namespace

void ctrl_stmt(PassContext& ctx, int code) {
    const ValueRule rules[4] = {kWord15, kWord15, kWord15, kWord15};
    read_axis_statement(ctx, code, groups_of(rules, 4, true));
}

void ctrl_ka_stmt(PassContext& ctx, int code) {
    one_per_axis(ctx, code, kWord15);
}

void velmode_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kVelocity{.minimum = -16777216,
                                         .maximum = 16777216,
                                         .scale = scale_velocity,
                                         .form = WordForm::kWordPair};
    one_per_axis(ctx, code, kVelocity, true);
}

void acc_fraction_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kFraction{
        .minimum = 0, .maximum = 65536, .scale = scale_acc_fraction};
    one_per_axis(ctx, code, kFraction);
}

void word16_axis_stmt(PassContext& ctx, int code) {
    if (!read_axis_list_16(ctx, VT_WORD16)) return;
    set_command_record(ctx, code, ctx.cur.arg_count());
}

void posbrk_out_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kPosition{.minimum = 0, .maximum = 65535, .scale = scale_position32};
    const ValueRule rules[2] = {kPosition, kPosition};
    read_axis_statement(ctx, code, groups_of(rules, 2, true));
}

void outgain_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kGain{.minimum = 0, .maximum = 4, .scale = scale_position32};
    one_per_axis(ctx, code, kGain);
}

void curr_limit_stmt(PassContext& ctx, int code) {
    int mask = 0;
    float values[4] = {};
    if (!read_axis_within(ctx, &mask, values, 0, 100)) return;
    // Percent of full scale to the converter's 0..511, in the single
    // precision the controller tools have always used (100 gives 511).
    int word = 3;
    const int axes = count_axes(mask);
    for (int i = 0; i < axes; ++i) {
        const float scaled = values[i] * 5.11f;
        put_value(ctx.cur, &word, static_cast<int>(scaled), WordForm::kBytePair);
    }
    ctx.cur.set(2, mask);
    set_command_record(ctx, code, word - 1);
}

void curr_pid_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kGain{
        .minimum = 0, .maximum = 32767, .form = WordForm::kBytePair, .variable_allowed = false};
    const ValueRule rules[3] = {kGain, kGain, kGain};
    read_axis_statement(ctx, code, groups_of(rules, 3, false));
}

void motor_tech_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kTechnology{.form = WordForm::kWordAndZero,
                                           .constant = motor_technology};
    AxisStatement st = groups_of(&kTechnology, 1, false);
    st.list.kind_error = 24;
    read_axis_statement(ctx, code, st);
}

void pwm_freq_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kFrequency{.minimum = 1000,
                                          .maximum = 31000,
                                          .scale = scale_pwm_divisor,
                                          .form = WordForm::kBytePair,
                                          .variable_allowed = false};
    ValueList list;
    list.rules = &kFrequency;
    list.max_values = 2;
    int mask = 0;
    if (!read_axis_mask(ctx, &mask)) return;
    ValueListResult r;
    if (!read_value_list(ctx, list, 3, true, &r)) return;
    // One frequency per axis pair: the mask is widened to whole pairs.
    if (mask & 0x3) mask |= 0x3;
    if (mask & 0xC) mask |= 0xC;
    if (!check_value_count(ctx, r.values, 1, count_pairs(mask))) return;
    ctx.cur.set(2, mask);
    set_command_record(ctx, code, 2 + r.words);
}

void encod_mag_stmt(PassContext& ctx, int code) {
    // a = 0 would make the ratio b / a undefined; it is refused as out of
    // range (error 9), as is any a that truncates to 0.
    static constexpr ValueRule kRules[3] = {
        {.minimum = 1, .maximum = 32767, .form = WordForm::kNone, .variable_allowed = false},
        {.minimum = 0, .maximum = 40, .form = WordForm::kNone, .variable_allowed = false},
        {.minimum = 0, .maximum = 1, .form = WordForm::kNone, .variable_allowed = false},
    };
    ValueListResult r;
    if (!read_axis_statement(ctx, code, groups_of(kRules, 3, false), &r)) return;
    int word = 3;
    for (int g = 0; g + 2 < r.values; g += 3) {
        const int a = r.kept[g], b = r.kept[g + 1], c = r.kept[g + 2];
        const double ratio = static_cast<double>(b) / static_cast<double>(a) * 524288.0;
        put_value(ctx.cur, &word, a, WordForm::kBytePair);
        put_value(ctx.cur, &word, b, WordForm::kWord);
        put_value(ctx.cur, &word, c, WordForm::kWord);
        put_value(ctx.cur, &word, trunc_int(ratio), WordForm::kBytePair);
    }
    set_command_record(ctx, code, word - 1);
}

void vector4_block_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kSwitch{.form = WordForm::kWordAndZero, .constant = vector_switch};
    ValueList list;
    list.rules = &kSwitch;
    list.kind_error = 24;
    if (!expect_open_paren(ctx)) return;
    next_token(ctx);
    const Lexer& lx = ctx.lex;
    const double m = lx.token_value;
    if (lx.token_code != TK_NUMBER || !(m == 3.0 || m == 12.0 || m == 15.0)) {
        error_at_token(ctx, 31);
        return;
    }
    const int mask = static_cast<int>(m);
    ValueListResult r;
    if (!read_value_list(ctx, list, 3, true, &r)) return;
    if (!check_value_count(ctx, r.values, 1, count_pairs(mask))) return;
    ctx.cur.set(2, mask);
    set_command_record(ctx, code, 2 + r.words);
}

void override_stmt(PassContext& ctx, int code) {
    Lexer& lx = ctx.lex;
    if (!expect_open_paren(ctx)) return;
    next_token(ctx);
    int word = 3;
    if (is_variable_token(lx.token_code)) {
        ctx.cur.set(2, 1);
        ctx.cur.set(word++, variable_index(lx.token_code));
    } else if (lx.token_code == TK_NUMBER) {
        if (!within(lx.token_value, -16777216.0, 16777216.0)) {
            error_at_token(ctx, 9);
            return;
        }
        int v = 0;
        if (!scale_velocity(ctx, &v)) return;
        ctx.cur.set(2, 0);
        put_value(ctx.cur, &word, v, WordForm::kWordPair);
    } else {
        error_at_token(ctx, 29);
        return;
    }
    if (!expect_close_paren(ctx)) return;
    set_command_record(ctx, code, word - 1);
}

void viewvec_stmt(PassContext& ctx, int code) {
    Lexer& lx = ctx.lex;
    if (!expect_open_paren(ctx)) return;
    next_token(ctx);
    if (lx.token_code != TK_NUMBER || !within(lx.token_value, 1.0, 15.0)) {
        error_at_token(ctx, 31);
        return;
    }
    const int n = trunc_int(lx.token_value);
    if (!expect_comma(ctx)) return;
    next_token(ctx);
    if (lx.token_code != TK_NUMBER || !within(lx.token_value, 0.0, 7.0)) {
        error_at_token(ctx, 36);
        return;
    }
    const int m = trunc_int(lx.token_value);
    if (!expect_close_paren(ctx)) return;
    ctx.cur.set(2, n);
    ctx.cur.set(3, m);
    set_command_record(ctx, code, 3);
}

}  // namespace tavoc
