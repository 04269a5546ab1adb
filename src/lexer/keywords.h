// Keyword tables: every word of the language and its token code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"

namespace tavoc {

// Keyword token codes used by the compile passes.
enum KeywordCode : int {
    KW_AND = 19,
    KW_OR = 20,
    KW_IF = 21,
    KW_ELSE = 22,
    KW_ENDIF = 23,
    KW_WHILE = 24,
    KW_WEND = 25,
    KW_DELAY = 26,
    KW_WAIT_UNTIL = 27,
    KW_CALL = 28,
    KW_RET = 29,
    KW_INT_HOST = 30,
    KW_WAIT_UNTIL_RTC = 31,
    KW_FIRST_STATE = 35,  // cpos1
    KW_ADC1 = 82,
    KW_ADC6 = 87,
    KW_LAST_STATE = 87,
    KW_FIRST_REGISTER = 88,  // index_reg
    KW_ENCHLT_REG = 104,
    KW_VAR1 = 105,
    KW_VAR128 = 232,
    KW_CIRCLE = 233,
    KW_LINEAR = 234,
    KW_I_LINEAR = 235,
    KW_LINEAR_MOVE = 236,
    KW_I_LINEAR_MOVE = 237,
    KW_LINEAR_MOVE_T = 238,
    KW_PLC_PROGRAM = 326,
    KW_END_PROGRAM = 327,
    KW_LABEL_DEF = 328,
    KW_LABEL_REF = 329,
    KW_RUN_M_PROGRAM = 330,
    KW_STOP_M_PROGRAM = 331,
    KW_STOP_ALL_M_PROGRAM = 332,
    KW_END = 333,
    KW_AC_IND = 334,
    KW_BRUSHLESS_DC = 335,
    KW_DC = 336,
    KW_ON = 337,
    KW_OFF = 338,
    KW_INCLUDE = 346,
    KW_DEFINE = 347,
    KW_TABLE_P = 350,
    KW_TABLE_V = 351,
    KW_ABS = 379,
    KW_SIGN = 380,
    KW_FRAC = 381,
    KW_INT = 382,
    KW_SQRT = 383,
    KW_SIN = 384,
    KW_COS = 385,
    KW_TAN = 386,
    KW_ARCTAN = 387,
    KW_PI = 388,
};

// Highest token code of the language.
inline constexpr int kMaxTokenCode = 400;

// Look-ups on ctx.lex.token_word; each sets token_code on a match.
bool lookup_statement_word(LexContext& ctx);
bool lookup_command_word(LexContext& ctx);
// Both tables at once (no name is in both): what the tokenizer asks first.
bool lookup_keyword(LexContext& ctx);
bool lookup_label(LexContext& ctx);

// Finds a word in either table (lower case); 0 when it is no keyword.
int keyword_code(const char* word, int length);
// The first keyword spelling of a token code ("" when none).
const char* keyword_name(int code);

// Every keyword of both tables (statement table first) with its token code.
struct KeywordEntry {
    const char* name;
    int code;
};
const std::vector<KeywordEntry>& all_keywords();
// The keywords nearest to a word that is none, for "did you mean": those at
// the smallest edit distance (insertions, deletions, substitutions and
// swaps of neighbours), if it is small for the word's length; at most
// `limit`, in table order. Empty when none is near.
std::vector<std::string> nearest_keywords(std::string_view word, size_t limit = 3);
// The most slots of the keyword index that looking up a keyword visits.
int keyword_longest_probe();

}  // namespace tavoc
