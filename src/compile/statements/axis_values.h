// Reading the value lists of controller command statements.
//
// Most setting statements of the controller are written as
//     keyword(mask, v1, v2, ...)
// where the axis mask selects axes 1..4 by its bits 0..3 and a fixed number
// of values follows for each selected axis, lowest axis first. Each value is
// a number (range-checked as written, then scaled and written in the form the
// command expects) or, where the command allows it, a user variable written
// as its index in one word; the variable flags word tells the controller
// which values were variables, because their words are not at fixed places.
#pragma once

#include "compile/pass_context.h"

namespace tavoc {

// How the integer of one numeric value goes into the record.
enum class WordForm {
    kWord,         // low 16 bits
    kWordPair,     // low 16 bits, then high 16 bits
    kBytePair,     // bits 0..7, then bits 8..15
    kFourBytes,    // bits 0..7, 8..15, 16..23, 24..31
    kWordAndZero,  // the value, then a 0 word
    kNone,         // nothing: the caller writes the words from the values
};

// Number of words a numeric value of this form takes.
int form_width(WordForm form);

// Turns token_value into the integer to write; false after an error has
// been reported (the token state is then the error state).
using ValueScaler = bool (*)(PassContext& ctx, int* out);

// Maps the current token to a constant value (a keyword or an exact number),
// or -1 when the token is not one of the accepted constants.
using ConstantReader = int (*)(const Lexer& lex);

// The checks and the written form of one value position in a group.
struct ValueRule {
    double minimum = 0;
    double maximum = 0;
    bool maximum_excluded = false;
    int range_error = 9;
    ValueScaler scale = nullptr;  // null: truncate the number as written
    WordForm form = WordForm::kWord;
    bool variable_allowed = true;
    ConstantReader constant = nullptr;  // set: only these constants are values
};

// A value list: `group` values per selected axis; rules[i % group] governs
// the i-th value.
struct ValueList {
    const ValueRule* rules = nullptr;
    int group = 1;
    int max_values = 4;         // a further value is error 28; 0: no limit
    int max_number_values = 0;  // a number read after this many values: error 28; 0: no limit
    int max_number_words = 0;   // a number read after this many words: error 28; 0: no limit
    int kind_error = 29;        // a token that is no accepted kind of value
};

// Values kept for the caller (numbers as their written integer, variables as
// their index); only the first kKeptValues are kept.
inline constexpr int kKeptValues = 24;

struct ValueListResult {
    int values = 0;      // values read
    int words = 0;       // value words written
    unsigned flags = 0;  // bit k: the k-th value was a variable (k < 16)
    int kept[kKeptValues] = {};
};

// Reads values and separators up to ")" and writes the value words from
// word `first_word` on. With `leading_separator` the list continues after
// an argument already read (", v1, ..."), otherwise it starts with a value.
bool read_value_list(PassContext& ctx, const ValueList& list, int first_word,
                     bool leading_separator, ValueListResult* out);

// Number of value words that `expected_values` values take when the
// variables among them are those marked in `flags`.
int expected_words(const ValueList& list, unsigned flags, int expected_values);

// A complete axis statement: "(" mask "," values ")" with `list.group`
// values per selected axis.
struct AxisStatement {
    ValueList list;
    bool flags_word = true;    // word 3 holds the variable flags
    bool count_words = false;  // the list length is checked in words
    int min_words = 0;         // fewer value words are error 27
};

// Reads the statement and, on success, fills the controller command record:
// word 1 code, word 2 mask, [word 3 flags], then the value words.
bool read_axis_statement(PassContext& ctx, int code, const AxisStatement& st,
                         ValueListResult* out = nullptr);

// A statement "(" mask "," number ... ")" with one number within lo .. hi
// per selected axis, none a variable: word 2 the mask, then bits 0..7 of
// each number as written, one word each.
void read_axis_bytes_statement(PassContext& ctx, int code, double lo, double hi);

// Writes value v in the given form from word *word on, advancing it.
void put_value(Instruction& ins, int* word, int v, WordForm form);

// Scalers shared by the statements.
bool scale_truncate(PassContext& ctx, int* out);
bool scale_position32(PassContext& ctx, int* out);

}  // namespace tavoc
