/*
 * Turns the argument list of a controller command into words of the current instruction record,
 * driven by tables of rules instead of code per statement. read_axis_statement reads the mask,
 * lets read_value_list check, scale and write the values, then compares the list's length with the
 * number of selected axes. The running word index and the variable flags link the steps: a
 * variable takes one word whatever its rule's form, so later positions and expected lengths depend
 * on both. The command code is set last, after every check has passed.
 */
#include "compile/statements/axis_values.h"

#include "compile/args.h"
#include "core/diagnostics.h"
#include "lexer/numbers.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

bool in_range(const ValueRule& rule, double n) {
    // Written as a negated comparison so that a NaN fails too.
    if (!(n >= rule.minimum)) return false;
    return rule.maximum_excluded ? n < rule.maximum : n <= rule.maximum;
}

}  // namespace

int form_width(WordForm form) {
    switch (form) {
        case WordForm::kWord:
            return 1;
        case WordForm::kWordPair:
        case WordForm::kBytePair:
        case WordForm::kWordAndZero:
            return 2;
        case WordForm::kFourBytes:
            return 4;
        case WordForm::kNone:
            return 0;
    }
    return 0;
}

void put_value(Instruction& ins, int* word, int v, WordForm form) {
    // Going through unsigned keeps the bit pattern of negative values: -2 gives 0xFFFE as kWord,
    // and 0xFE, 0xFF, 0xFF, 0xFF as kFourBytes.
    const unsigned u = static_cast<unsigned>(v);
    switch (form) {
        case WordForm::kWord:
            ins.set((*word)++, static_cast<int>(u & 0xFFFFu));
            break;
        case WordForm::kWordPair:
            append_word_pair(ins, *word, v);
            break;
        case WordForm::kBytePair:
            append_byte_pair(ins, *word, v);
            break;
        case WordForm::kFourBytes:
            for (int shift = 0; shift < 32; shift += 8)
                ins.set((*word)++, static_cast<int>((u >> shift) & 0xFFu));
            break;
        case WordForm::kWordAndZero:
            ins.set((*word)++, static_cast<int>(u & 0xFFFFu));
            ins.set((*word)++, 0);
            break;
        case WordForm::kNone:
            break;
    }
}

bool scale_truncate(PassContext& ctx, int* out) {
    *out = trunc_int(ctx.lex.token_value);
    return true;
}

bool scale_position32(PassContext& ctx, int* out) {
    double r = convert_value(ctx, VT_POSITION32);
    // A failed conversion shows only in the token state, so this test must come before r is used.
    if (ctx.lex.token_code == TK_ERROR) return false;
    *out = trunc_int(r);
    return true;
}

bool read_value_list(PassContext& ctx, const ValueList& list, int first_word,
                     bool leading_separator, ValueListResult* out) {
    Lexer& lx = ctx.lex;
    Instruction& ins = ctx.cur;
    ValueListResult& r = *out;
    r = ValueListResult{};
    int word = first_word;
    bool want_separator = leading_separator;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        const int code = lx.token_code;
        // The rules repeat per axis: with a group of 2, the value at index 3 uses rules[1]. The
        // group must not be 0.
        const ValueRule& rule = list.rules[r.values % list.group];
        int v = 0;
        bool variable = false;
        bool number = false;
        if (rule.constant != nullptr) {
            // A constant rule takes precedence over plain numbers and variables. Since `number`
            // stays false, its result skips the range check, the scaler and both number limits.
            v = rule.constant(lx);
            if (v < 0) return fail_at_token(ctx, list.kind_error);
        } else if (code == TK_NUMBER) {
            number = true;
        } else if (rule.variable_allowed && is_variable_token(code)) {
            variable = true;
        } else {
            return fail_at_token(ctx, list.kind_error);
        }
        if (list.max_values > 0 && r.values >= list.max_values) return fail_at_token(ctx, 28);
        if (number) {
            if (list.max_number_values > 0 && r.values >= list.max_number_values)
                return fail_at_token(ctx, 28);
            // Counts words already written, not values: with a limit of 4, a number after two word
            // pairs is refused, while a variable there passes this check.
            if (list.max_number_words > 0 && word - first_word >= list.max_number_words)
                return fail_at_token(ctx, 28);
            if (!in_range(rule, lx.token_value)) return fail_at_token(ctx, rule.range_error);
            if (!(rule.scale ? rule.scale : scale_truncate)(ctx, &v)) return false;
        }
        if (variable) {
            v = variable_index(code);
            append_variable(ins, word, r.flags, r.values, code);
        } else {
            put_value(ins, &word, v, rule.form);
        }
        // Values beyond the kept ones are still written and counted.
        if (r.values < kKeptValues) r.kept[r.values] = v;
        ++r.values;
    }
    // The loop also ends when reading a separator or value fails; only `closed` tells that the
    // list was complete.
    if (!closed) return false;
    r.words = word - first_word;
    return true;
}

int expected_words(const ValueList& list, unsigned flags, int expected_values) {
    int words = 0;
    for (int i = 0; i < expected_values; ++i) {
        // The bound matches the 16 flag bits and keeps the shift defined for long lists.
        const bool variable = i < 16 && (flags & (1u << i)) != 0;
        // With a group of 1 in kWordPair form, flags 0b010 and three values, the sum is 2 + 1 + 2
        // = 5.
        words += variable ? 1 : form_width(list.rules[i % list.group].form);
    }
    return words;
}

void read_axis_bytes_statement(PassContext& ctx, int code, double lo, double hi) {
    int mask = 0;
    float values[4] = {};
    if (!read_axis_within(ctx, &mask, values, lo, hi)) return;
    const int axes = count_axes(mask);
    ctx.cur.set(2, mask);
    for (int i = 0; i < axes; ++i) ctx.cur.set(3 + i, trunc_int(values[i]) & 0xFF);
    set_command_record(ctx, code, 2 + axes);
}

bool read_axis_statement(PassContext& ctx, int code, const AxisStatement& st,
                         ValueListResult* out) {
    int mask = 0;
    if (!read_axis_mask(ctx, &mask)) return false;
    ctx.cur.set(2, mask);
    const int first_word = st.flags_word ? 4 : 3;
    ValueListResult local;
    ValueListResult& r = out ? *out : local;
    if (!read_value_list(ctx, st.list, first_word, true, &r)) return false;
    // Axes 1 and 3 with a group of 2 call for 4 values.
    const int expected = count_axes(mask) * st.list.group;
    if (st.count_words) {
        if (!check_value_count(ctx, r.words, st.min_words,
                               expected_words(st.list, r.flags, expected)))
            return false;
    } else {
        if (r.words < st.min_words) return fail_here(ctx, 27);
        if (!check_value_count(ctx, r.values, st.list.group, expected)) return false;
    }
    // The flags are complete only once the list has been read, so their word, reserved by
    // first_word, is filled afterwards.
    if (st.flags_word) ctx.cur.set(3, static_cast<int>(r.flags));
    // first_word - 1 counts the words ahead of the values: with a flags word and 3 value words the
    // record ends at word 6.
    set_command_record(ctx, code, first_word - 1 + r.words);
    return true;
}

}  // namespace tavoc
