// Number and value-list readers shared by the motion statements (linear
// moves, circle, axis moves, gearing).
#pragma once

#include "compile/pass_context.h"

namespace tavoc {

// One numeric quantity of a motion statement. `lo`..`hi` is the range of the
// number as written; decimal numbers are multiplied by `decimal_scale` before
// the conversion (hexadecimal numbers are already in controller units);
// `type` is the conversion type; `words` the record words of a number.
struct MotionQuantity {
    double lo, hi;
    double decimal_scale;
    int type;
    int words;
};

// Position in counts, signed 32-bit.
inline constexpr MotionQuantity kMotionPosition{-2147483647.0, 2147483647.0, 1.0, 211, 2};
// Velocity in counts per sample x 65536.
inline constexpr MotionQuantity kMotionVelocity{-16777216.0, 16777216.0, 65536.0, 227, 2};
// Acceleration in counts per sample^2 x 32768.
inline constexpr MotionQuantity kMotionAcceleration{0.0, 65536.0, 32768.0, 2, 1};
// Time of an axis move or a timed linear move, in samples.
inline constexpr MotionQuantity kMotionMoveTime{0.0, 8388607.0, 1.0, 211, 2};

// Converts the number token just read: error 9 under the token outside the
// written range, then pre-scaling and conversion (which may report error 9
// itself). The result is truncated toward zero. False after an error.
bool convert_motion_number(PassContext& ctx, const MotionQuantity& q, int* out);

// The value list that follows the axis mask of circle, linear_move and the
// axis moves: values cycle through `group`; a number takes the words of its
// quantity, a variable one word with its index (and its bit in the variable
// flags word). A value arriving after more than `max_words` words is error
// 28; fewer than `min_words` words at ")" is error 27.
struct MotionList {
    const MotionQuantity* const* group;
    int group_size;
    int max_words;
    int min_words;
};

// Reads `, value ... )` after the mask. The words must match those of the
// first `expected_values` values (error 27 when fewer, 28 when more). On
// success word 3 holds the variable flags word, the values follow from word 4
// and arg_count is set.
bool read_motion_values(PassContext& ctx, const MotionList& list, int expected_values);

}  // namespace tavoc
