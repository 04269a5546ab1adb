// Numeric literals and their conversion into controller units.
#pragma once

#include "lexer/lexer.h"

namespace tavoc {

// Value types of convert_value.
enum ValueType : int {
    VT_ACCELERATION = 2,
    VT_POSITION29 = 3,
    VT_TIME15 = 4,
    VT_TIME29 = 5,
    VT_TIME16 = 6,
    VT_PLAIN = 7,
    VT_SIGNED16 = 8,
    VT_WORD16 = 9,
    VT_VOLTAGE = 10,
    VT_POSITION32 = 211,
    VT_VELOCITY = 227,
};

// Reads a number from current_char on; returns whether it was hexadecimal.
bool read_number(LexContext& ctx, bool starts_with_fraction);
// Converts token_value by the value type and checks the range (error 9).
double convert_value(LexContext& ctx, int type);
// Fills buf with fmt and two doubles: the value in user units and the factor.
void format_user_value(LexContext& ctx, char* buf, int size, const char* fmt, double x, int type);

}  // namespace tavoc
