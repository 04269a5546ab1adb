/*
 * Pulls a statement's arguments from the tokenizer one token at a time, checks them, and either
 * writes them as 16-bit words into the current instruction or hands them back to the caller. The
 * list readers take the axis mask first, then step through the values with next_list_value, and
 * compare the number of values with the mask's axes once the closing parenthesis is read. The
 * current token in ctx.lex is shared by these steps, so the order of the calls is the order of the
 * grammar. A false result means that an error has been reported and the caller must stop; the
 * instruction may be partly filled by then.
 */
#include "compile/args.h"

#include <cmath>

#include "core/diagnostics.h"
#include "lang/statements.h"
#include "lexer/numbers.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

bool fail_here(PassContext& ctx, int error) {
    report_error(ctx, error);
    ctx.lex.token_code = TK_ERROR;
    return false;
}

bool fail_at_token(PassContext& ctx, int error) {
    error_at_token(ctx, error);
    return false;
}

void append_word_pair(Instruction& ins, int& word, int value) {
    // Going through unsigned keeps the bit pattern of negative values and makes the shift fill
    // with zeros: -2 becomes the words 0xFFFE and 0xFFFF.
    unsigned u = static_cast<unsigned>(value);
    ins.set(word++, static_cast<int>(u & 0xFFFFu));
    ins.set(word++, static_cast<int>(u >> 16));
}

void append_byte_pair(Instruction& ins, int& word, int value) {
    unsigned u = static_cast<unsigned>(value);
    ins.set(word++, static_cast<int>(u & 0xFFu));
    ins.set(word++, static_cast<int>((u >> 8) & 0xFFu));
}

void append_variable(Instruction& ins, int& word, unsigned& flags, int bit, int code) {
    ins.set(word++, variable_index(code));
    // The index word is written in any case; just the flag is skipped, as a bit past 15 has no
    // place in the flags word.
    if (bit < 16) flags |= 1u << bit;
}

bool next_list_value(PassContext& ctx, bool& want_separator, bool& closed) {
    closed = false;
    while (true) {
        next_token(ctx);
        int tk = ctx.lex.token_code;
        if (tk == TK_ERROR) return false;
        // Here the token is handed out unchecked, so the caller must test its kind. In "(3, 10,)"
        // the ")" after the last comma arrives as a value, and the callers reject it with error 29
        // rather than taking it as the end of the list.
        if (!want_separator) {
            want_separator = true;
            return true;
        }
        if (tk == TK_RPAREN) {
            closed = true;
            return false;
        }
        if (tk != TK_COMMA) {
            error_at_token(ctx, 30);
            return false;
        }
        want_separator = false;
    }
}

bool accept_list_number(PassContext& ctx, int count, int most) {
    // The kind is tested before the room, so a surplus item that is no number gives error 29, not
    // 28.
    if (ctx.lex.token_code != TK_NUMBER) return fail_at_token(ctx, 29);
    if (count == most) return fail_at_token(ctx, 28);
    return true;
}

bool read_number_arg(PassContext& ctx, int error) {
    next_token(ctx);
    if (ctx.lex.token_code == TK_NUMBER) return true;
    error_at_token(ctx, error);
    return false;
}

bool expect_comma(PassContext& ctx) {
    next_token(ctx);
    if (ctx.lex.token_code == TK_COMMA) return true;
    error_at_token(ctx, 30);
    return false;
}

bool read_mask_number(PassContext& ctx, int error, int* mask) {
    if (!read_number_arg(ctx, error)) return false;
    *mask = trunc_int(ctx.lex.token_value);
    return true;
}

bool read_axis_mask(PassContext& ctx, int* mask) {
    return expect_open_paren(ctx) && read_mask_number(ctx, 31, mask);
}

bool read_master_slaves(PassContext& ctx, int* slaves) {
    int master = 0;
    if (!read_axis_mask(ctx, &master)) return false;
    if (count_axes(master) != 1) return fail_at_token(ctx, 69);
    if (!expect_comma(ctx) || !read_mask_number(ctx, 70, slaves)) return false;
    // Master 1 with slaves 6 passes, while slaves 3 shares bit 0 with the master and fails. Words
    // 2 and 3 are written after both checks, so a rejected pair leaves them alone.
    if ((*slaves & master) != 0) return fail_at_token(ctx, 70);
    ctx.cur.set(2, master);
    ctx.cur.set(3, *slaves);
    return true;
}

bool append_wide_value(PassContext& ctx, int& word, unsigned& flags, int bit) {
    Lexer& lx = ctx.lex;
    if (is_variable_token(lx.token_code)) {
        append_variable(ctx.cur, word, flags, bit, lx.token_code);
        return true;
    }
    if (lx.token_code != TK_NUMBER) {
        error_at_token(ctx, 29);
        return false;
    }
    // The bounds apply to the number as written, before scaling. A variable has no number to test
    // and has already returned above.
    if (!within(lx.token_value, -2147483647.0, 2147483647.0)) {
        error_at_token(ctx, 9);
        return false;
    }
    double r = convert_value(ctx, VT_POSITION32);
    // convert_value reports a failure through the token state, not its result, so this test must
    // come before r is used.
    if (lx.token_code == TK_ERROR) return false;
    append_word_pair(ctx.cur, word, trunc_int(r));
    return true;
}

namespace {

bool expect_token(PassContext& ctx, int wanted, int error) {
    next_token(ctx);
    // TK_END is tested first so that it gets its own error 4 instead of the caller's error for a
    // wrong token.
    if (ctx.lex.token_code == TK_END) return fail_at_token(ctx, 4);
    if (ctx.lex.token_code != wanted) return fail_at_token(ctx, error);
    return true;
}

// Numbers of the standard lists lie strictly between -2147483647 and 2147483647.
constexpr ValueRange kListRange{-2147483647.0, 2147483647.0, false};

bool in_range(double v, ValueRange r) {
    return r.inclusive ? within(v, r.lo, r.hi) : (v > r.lo && v < r.hi);
}

}  // namespace

bool check_value_count(PassContext& ctx, int values, int minimum, int expected) {
    // With a minimum of 1, a mask that selects no axis cannot pass: no values is error 27, and one
    // value is already more than the expected 0, error 28.
    if (values < minimum || values < expected) return fail_here(ctx, 27);
    if (values > expected) return fail_here(ctx, 28);
    return true;
}

bool read_axis_values(PassContext& ctx, int type, bool two_words, ValueRange range) {
    Instruction& ins = ctx.cur;
    Lexer& lx = ctx.lex;
    int mask = 0;
    if (!read_axis_mask(ctx, &mask)) return false;
    ins.set(2, mask);

    int values = 0;
    unsigned flags = 0;
    // Word 3 is left free for the variable flags, which are known after the last value. A number
    // takes two words or one, a variable one: with two_words, a number and then a variable fill
    // words 4 to 6, flags becomes 2 and the argument count 6.
    int word = 4;
    // The mask has just been read, so the list goes on with a comma or ")".
    bool want_separator = true;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        int code = lx.token_code;
        if (code == TK_NUMBER) {
            if (values == 4) return fail_at_token(ctx, 28);
            if (!in_range(lx.token_value, range)) return fail_at_token(ctx, 9);
            double r = convert_value(ctx, type);
            if (lx.token_code == TK_ERROR) return false;
            int v = trunc_int(r);
            if (two_words) {
                append_word_pair(ins, word, v);
            } else {
                ins.set(word++, v & 0xFFFF);
            }
        } else if (is_variable_token(code)) {
            if (values == 4) return fail_at_token(ctx, 28);
            append_variable(ins, word, flags, values, code);
        } else {
            return fail_at_token(ctx, 29);
        }
        ++values;
    }
    if (!closed) return false;
    if (!check_value_count(ctx, values, 1, count_axes(mask))) return false;
    ins.set(3, static_cast<int>(flags));
    ins.set_arg_count(word - 1);
    return true;
}

bool read_axis_within(PassContext& ctx, int* mask, float values[4], double lo, double hi) {
    const double minimum[4] = {lo, lo, lo, lo};
    const double maximum[4] = {hi, hi, hi, hi};
    return read_axis_limited(ctx, mask, values, minimum, maximum, VT_PLAIN);
}

void set_command_record(PassContext& ctx, int code, int words) {
    // This replaces an argument count set earlier by a list reader, so `words` must cover the
    // whole record, word 1 included.
    ctx.cur.set(1, code);
    ctx.cur.set_arg_count(words);
    ctx.cur.hllcode = lang::kCommandOpcode;
}

int count_axes(int mask) {
    return __builtin_popcount(static_cast<unsigned>(mask) & 0xFu);
}

int count_bits8(int mask) {
    return __builtin_popcount(static_cast<unsigned>(mask) & 0xFFu);
}

int trunc_int(double v) {
    // NaN is the one value unequal to itself. It and values outside the int range are caught
    // before the cast, whose result would be undefined for them.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

bool expect_open_paren(PassContext& ctx) {
    return expect_token(ctx, TK_LPAREN, 10);
}

bool expect_equals(PassContext& ctx) {
    return expect_token(ctx, TK_ASSIGN, 13);
}

bool expect_close_paren(PassContext& ctx) {
    next_token(ctx);
    if (ctx.lex.token_code != TK_RPAREN) return fail_at_token(ctx, 11);
    return true;
}

bool read_axis_list_32(PassContext& ctx, int type) {
    return read_axis_values(ctx, type, true, kListRange);
}

bool read_axis_list_16(PassContext& ctx, int type) {
    return read_axis_values(ctx, type, false, kListRange);
}

bool read_axis_integers(PassContext& ctx) {
    Instruction& ins = ctx.cur;
    Lexer& lx = ctx.lex;
    if (!expect_open_paren(ctx)) return false;
    int items = 0;
    // The mask is read here as the first list item, so no separator is due yet. "(3, 10, 20)" puts
    // 3, 10 and 20 into words 2 to 4; items is 3, which gives two values for the mask's two axes
    // and an argument count of 4.
    bool want_separator = false;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        // Five items are the mask and up to four values.
        if (!accept_list_number(ctx, items, 5)) return false;
        ins.set(2 + items, trunc_int(lx.token_value));
        ++items;
    }
    if (!closed) return false;
    if (!check_value_count(ctx, items - 1, 1, count_axes(ins.get(2)))) return false;
    ins.set_arg_count(items + 1);
    return true;
}

bool read_axis_limited(PassContext& ctx, int* mask, float values[4], const double minimum[4],
                       const double maximum[4], int type) {
    Lexer& lx = ctx.lex;
    if (!read_axis_mask(ctx, mask)) return false;
    int count = 0;
    bool want_separator = true;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        if (!accept_list_number(ctx, count, 4)) return false;
        // The limits go by place in the list, not by axis number: with mask 10 the first value
        // belongs to bit 1 but is held against minimum[0] and maximum[0]. The room check above
        // keeps count below 4 for these arrays.
        if (!within(lx.token_value, minimum[count], maximum[count])) return fail_at_token(ctx, 9);
        double r = convert_value(ctx, type);
        if (lx.token_code == TK_ERROR) return false;
        // Entries past the last value read keep what the caller had in them, and an error later in
        // the list leaves the earlier ones overwritten.
        values[count++] = static_cast<float>(r);
    }
    if (!closed) return false;
    return check_value_count(ctx, count, 1, count_axes(*mask));
}

}  // namespace tavoc
