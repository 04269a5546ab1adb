// Cam and cubic-spline table statements: controller command records
// (opcode 5) that select tables, couple slaves to a master axis, define cam
// points and set the parameters of the spline block transfer.
#include "compile/args.h"
#include "compile/handlers.h"
#include "compile/statements/axis_values.h"
#include "core/diagnostics.h"
#include "lexer/numbers.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

// A rule without a form keeps the default word form; cam_point_stmt and cam_pos_stmt mix such
// values with the word pairs of kPosition32.
constexpr ValueRule kCamValue{.minimum = 0, .maximum = 32767, .scale = scale_position32};
// The range is symmetric: -2147483648 is left out, so every accepted limit can be negated within
// 32 bits.
constexpr ValueRule kPosition32{.minimum = -2147483647.0,
                                .maximum = 2147483647.0,
                                .scale = scale_position32,
                                .form = WordForm::kWordPair};

// Scale factors of the splines: fixed point with 14 fraction bits, -2 <= s < 2.
bool scale_fixed14(PassContext& ctx, int* out) {
    *out = trunc_int(ctx.lex.token_value * 16384.0);
    // 1.5 becomes 24576 and -2 becomes -32768, while 2 would give 32768, one more than a signed
    // 16-bit word holds. That is why the rule using this scale excludes its maximum; no range is
    // checked here.
    return true;
}

// The values of a cam coupling, `group` per slave, after the fixed words;
// `flags_word` is the word of the variable flags.
void finish_cam(PassContext& ctx, int code, int slaves, const ValueList& list, int flags_word) {
    // The caller has already placed the fixed words below flags_word. Values start one word after
    // it, so the record ends at flags_word + r.words.
    ValueListResult r;
    if (!read_value_list(ctx, list, flags_word + 1, true, &r)) return;
    // The slave mask decides how many values are due: two slaves with a group of 2 need 4. The
    // lower bound of one group applies even when the mask names no axis.
    if (!check_value_count(ctx, r.values, list.group, list.group * count_axes(slaves))) return;
    // The flags are known only once the whole list is read, so their word is filled last although
    // it precedes the values.
    ctx.cur.set(flags_word, static_cast<int>(r.flags));
    set_command_record(ctx, code, flags_word + r.words);
}

}  // namespace

void cubic_rate_stmt(PassContext& ctx, int code) {
    Lexer& lx = ctx.lex;
    if (!expect_open_paren(ctx)) return;
    next_token(ctx);
    if (is_variable_token(lx.token_code)) {
        // Word 2 tells how to take word 3: 1 for a variable index, 0 for the number itself.
        ctx.cur.set(2, 1);
        ctx.cur.set(3, variable_index(lx.token_code));
    } else if (lx.token_code == TK_NUMBER && within(lx.token_value, 5.0, 511.0)) {
        ctx.cur.set(2, 0);
        ctx.cur.set(3, trunc_int(lx.token_value));
    } else {
        // Error 75 covers both a token of the wrong kind and a number outside 5 to 511.
        error_at_token(ctx, 75);
        return;
    }
    if (!expect_close_paren(ctx)) return;
    set_command_record(ctx, code, 3);
}

void table_sel_stmt(PassContext& ctx, int code) {
    read_axis_bytes_statement(ctx, code, 1, 4);
}

void cam_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kRules[2] = {kCamValue, kCamValue};
    int slaves = 0;
    if (!read_master_slaves(ctx, &slaves)) return;
    // Six values are enough for three slaves with a pair each.
    finish_cam(ctx, code, slaves, ValueList{.rules = kRules, .group = 2, .max_values = 6}, 4);
}

void cam_pos_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kRules[3] = {kPosition32, kCamValue, kCamValue};
    int slaves = 0;
    if (!read_master_slaves(ctx, &slaves)) return;
    finish_cam(ctx, code, slaves, ValueList{.rules = kRules, .group = 3, .max_values = 9}, 4);
}

void cam_probe_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kRules[2] = {kCamValue, kCamValue};
    int slaves = 0;
    if (!read_master_slaves(ctx, &slaves)) return;
    int probe = 0;
    if (!expect_comma(ctx) || !read_mask_number(ctx, 31, &probe)) return;
    // The two probes exclude each other: a mask of 3 is rejected like 0.
    if (probe != 1 && probe != 2) {
        error_at_token(ctx, 31);
        return;
    }
    ctx.cur.set(4, probe);
    // The probe occupies word 4, so the flags move to word 5 and the values start at word 6.
    finish_cam(ctx, code, slaves, ValueList{.rules = kRules, .group = 2, .max_values = 6}, 5);
}

void cubic_scale_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kRules[2] = {
        {.minimum = -2,
         .maximum = 2,
         .maximum_excluded = true,
         .range_error = 76,
         .scale = scale_fixed14,
         .form = WordForm::kBytePair},
        {.minimum = -2147483647.0,
         .maximum = 2147483647.0,
         .scale = scale_position32,
         .form = WordForm::kFourBytes},
    };
    // The limit counts words, not values: a byte pair and four bytes make 6 words per axis, hence
    // 24 for four axes.
    AxisStatement st;
    st.list = ValueList{.rules = kRules, .group = 2, .max_values = 0, .max_number_words = 24};
    st.count_words = true;
    st.min_words = 2;
    read_axis_statement(ctx, code, st);
}

void cubic_int_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kRules[4] = {
        {.minimum = 0, .maximum = 2000, .range_error = 76},
        {.minimum = 0, .maximum = 2000, .range_error = 76},
        {.minimum = 0, .maximum = 32767},
        {.minimum = 1, .maximum = 255},
    };
    if (!expect_open_paren(ctx)) return;
    ValueListResult r;
    const ValueList list{
        .rules = kRules, .group = 4, .max_values = 0, .max_number_values = 4, .kind_error = 1};
    // Word 2 is kept free for the flags, so the values start at word 3.
    if (!read_value_list(ctx, list, 3, false, &r)) return;
    if (!check_value_count(ctx, r.values, 4, 4)) return;
    ctx.cur.set(2, static_cast<int>(r.flags));
    set_command_record(ctx, code, 2 + r.words);
}

void cam_point_stmt(PassContext& ctx, int code) {
    static constexpr ValueRule kWordValue{
        .minimum = -2147483647.0, .maximum = 2147483647.0, .scale = scale_position32};
    static constexpr ValueRule kRules[5] = {kWordValue, kWordValue, kWordValue, kPosition32,
                                            kPosition32};
    if (!expect_open_paren(ctx)) return;
    ValueListResult r;
    if (!read_value_list(ctx, ValueList{.rules = kRules, .group = 5, .max_values = 5}, 3, false,
                         &r))
        return;
    if (!check_value_count(ctx, r.values, 5, 5)) return;
    ctx.cur.set(2, static_cast<int>(r.flags));
    // The length comes from r.words, not r.values, because each of the last two values takes a
    // word pair.
    set_command_record(ctx, code, 2 + r.words);
}

}  // namespace tavoc
