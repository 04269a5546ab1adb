// Argument readers shared by the statement handlers.
#pragma once

#include "compile/pass_context.h"

namespace tavoc {

// Reports error n at the current position and puts the tokenizer into the
// error state. Always false, so that readers can `return fail_here(...)`.
bool fail_here(PassContext& ctx, int error);
// Reports error n under the token just read (token state 18). Always false.
bool fail_at_token(PassContext& ctx, int error);

// Appends a 32-bit value as two words, the low 16 bits first.
void append_word_pair(Instruction& ins, int& word, int value);
// Appends bits 0..7, then bits 8..15 of a value, one word each.
void append_byte_pair(Instruction& ins, int& word, int value);
// Appends the variable token `code` as its index in one word and marks bit
// `bit` in the variable flags word, which tells the controller which values
// are variables. Only the word's 16 bits exist; later values are never
// variables of a valid list.
void append_variable(Instruction& ins, int& word, unsigned& flags, int bit, int code);

// One step through a list "value, value, ... )": reads tokens until a value
// token is current (true). False when the list ends, with `closed` set after
// its ")", or fails: a wrong separator is error 30, a token the tokenizer
// rejected is already reported. `want_separator` tells whether a separator
// comes first and is kept up to date.
bool next_list_value(PassContext& ctx, bool& want_separator, bool& closed);

// Takes the current value of a list as a number that has room: error 29
// when it is no number, error 28 when `count`, the values read before it,
// is already `most`.
bool accept_list_number(PassContext& ctx, int count, int most);

// Takes the current token as a value: a number within -2147483647 ..
// 2147483647 (error 9), scaled as a 32-bit position and appended as a word
// pair, or a variable, appended as its index with bit `bit` set in `flags`.
// Any other token is error 29. False after an error.
bool append_wide_value(PassContext& ctx, int& word, unsigned& flags, int bit);

// True when v lies within lo .. hi, both bounds included.
inline bool within(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

// Reads a token; true if it is "(" (errors 4 / 10 otherwise).
bool expect_open_paren(PassContext& ctx);
// Reads a token; true if it is "=" (errors 4 / 13 otherwise).
bool expect_equals(PassContext& ctx);
// Requires the next token to be ")" (error 11 at the token otherwise).
bool expect_close_paren(PassContext& ctx);
// Reads a token that must be "," (error 30 at it otherwise).
bool expect_comma(PassContext& ctx);
// Reads a token that must be a number (error `error` at it otherwise).
bool read_number_arg(PassContext& ctx, int error);

// Reads a number token for an axis mask (error `error` at the token if it is
// no number) and gives it truncated.
bool read_mask_number(PassContext& ctx, int error, int* mask);
// "(" and the axis mask (error 31 when it is no number); the record is left
// to the caller.
bool read_axis_mask(PassContext& ctx, int* mask);
// "(" master "," slaves of the couplings: the master selects exactly one
// axis (error 69), the slaves are a number sharing no bit with it (error
// 70). Writes words 2 and 3.
bool read_master_slaves(PassContext& ctx, int* slaves);

// "(" mask "," value ... ")" with numbers (two words, scaled by `type`) or
// variables; fills words 2.. and arg_count. False after an error.
bool read_axis_list_32(PassContext& ctx, int type);
// The same with one word per number.
bool read_axis_list_16(PassContext& ctx, int type);

// Bounds of the numbers of an axis list, tested on the number as written.
struct ValueRange {
    double lo;
    double hi;
    bool inclusive;  // false: both bounds excluded
};
// The axis list of read_axis_list_32 (two_words) or read_axis_list_16 with
// bounds of the statement's own.
bool read_axis_values(PassContext& ctx, int type, bool two_words, ValueRange range);
// The count check after ")", at the current position: fewer than `minimum`
// values, or fewer than `expected`, is error 27; more than `expected` is
// error 28.
bool check_value_count(PassContext& ctx, int values, int minimum, int expected);
// "(" mask "," integer ... ")": numbers only, unscaled, one word each.
bool read_axis_integers(PassContext& ctx);
// "(" mask "," number ... ")" with per-position limits; returns the mask
// and the scaled values (single precision) without touching the instruction.
bool read_axis_limited(PassContext& ctx, int* mask, float values[4], const double minimum[4],
                       const double maximum[4], int type);

// read_axis_limited with the same bounds lo .. hi for every axis.
bool read_axis_within(PassContext& ctx, int* mask, float values[4], double lo, double hi);

// Finishes a controller command record (opcode 5) of `words` words; word 1
// names the command.
void set_command_record(PassContext& ctx, int code, int words);

// Number of set bits among bits 0..3 (the selected axes of an axis mask).
int count_axes(int mask);
// Number of set bits among bits 0..7.
int count_bits8(int mask);

// Truncation toward zero of a double to int that never overflows: values
// beyond the int range saturate (such values have been range-checked before
// they reach a record).
int trunc_int(double v);

}  // namespace tavoc
