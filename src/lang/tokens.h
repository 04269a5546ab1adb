// Token codes of the language: the tokenizer's own codes for
// punctuation, numbers, strings, the end of the input and the error state,
// and the codes of the keywords that the compile passes test by name. Every
// keyword's code is given by its row in lang/statements.def.
#pragma once

namespace tavoc {

// Token codes produced by the tokenizer itself.
enum TokenCode : int {
    TK_NUMBER = 2,
    TK_STRING = 3,
    TK_COMMA = 4,
    TK_LPAREN = 5,
    TK_RPAREN = 6,
    TK_MINUS = 7,
    TK_PLUS = 8,
    TK_ASSIGN = 9,
    TK_SLASH = 10,
    TK_GREATER = 11,
    TK_LESS = 12,
    TK_EQUAL = 13,
    TK_GREATER_EQ = 14,
    TK_LESS_EQ = 15,
    TK_NOT_EQUAL = 16,
    TK_END = 17,
    TK_ERROR = 18,
    TK_AMPERSAND = 32,
    TK_BAR = 33,
    TK_TILDE = 34,
};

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

}  // namespace tavoc
