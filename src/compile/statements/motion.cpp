/*
 * Turns the number tokens of a motion statement into record words. The list reader picks a
 * quantity for each value by its position, has numbers converted to integers, and stores them from
 * word 4 on. It tallies the words the expected values should take, then compares that with the
 * words written.
 */
#include "compile/statements/motion.h"

#include "compile/args.h"
#include "core/diagnostics.h"
#include "lexer/numbers.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

bool convert_motion_number(PassContext& ctx, const MotionQuantity& q, int* out) {
    Lexer& lx = ctx.lex;
    double written = lx.token_value;
    if (!within(written, q.lo, q.hi)) {
        error_at_token(ctx, 9);
        return false;
    }
    // The conversion works on the token in the lexer, so the scaled value is put there for the
    // call and the written one restored afterwards, even on failure. A velocity of 1.5 goes in as
    // 98304.
    if (!lx.token_is_hex) lx.token_value = written * q.decimal_scale;
    double r = convert_value(ctx, q.type);
    lx.token_value = written;
    if (lx.token_code == TK_ERROR) return false;
    *out = trunc_int(r);
    return true;
}

bool read_motion_values(PassContext& ctx, const MotionList& list, int expected_values) {
    Instruction& ins = ctx.cur;
    Lexer& lx = ctx.lex;
    int values = 0;
    int word = 4;
    int expected_words = 0;
    unsigned flags = 0;
    bool want_separator = true;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        int code = lx.token_code;
        const MotionQuantity& q = *list.group[values % list.group_size];
        int size = 0;
        if (code == TK_NUMBER || is_variable_token(code)) {
            if (word - 4 > list.max_words) {
                error_at_token(ctx, 28);
                return false;
            }
        }
        if (code == TK_NUMBER) {
            int v = 0;
            if (!convert_motion_number(ctx, q, &v)) return false;
            if (q.words == 2) {
                append_word_pair(ins, word, v);
            } else {
                ins.set(word++, v & 0xFFFF);
            }
            size = q.words;
        } else if (is_variable_token(code)) {
            append_variable(ins, word, flags, values, code);
            size = 1;
        } else {
            error_at_token(ctx, 29);
            return false;
        }
        // Values past the expected count add nothing here, so a surplus one makes the written
        // words exceed the expectation. A position number and a velocity variable expect 2 + 1 = 3
        // words.
        if (values < expected_values) expected_words += size;
        ++values;
    }
    if (!closed) return false;
    int written = word - 4;
    // Values that are missing count with the words of a number.
    for (int i = values; i < expected_values; ++i)
        expected_words += list.group[i % list.group_size]->words;
    if (!check_value_count(ctx, written, list.min_words, expected_words)) return false;
    // The flags are complete only after the last value, hence word 3 is filled last.
    ins.set(3, static_cast<int>(flags));
    ins.set_arg_count(word - 1);
    return true;
}

}  // namespace tavoc
