// Motor, current-loop and servo statements: statement text -> record words
// or the error the statement reports.
#include <gtest/gtest.h>

#include "support/text_input.h"

namespace tavoc::test {
namespace {

// ctrl takes four values for each axis bit and ctrl_ka one. A set bit in the third word marks a
// variable by its place in the list: in ctrl(1, 32767, 0, var2, 0.9) it is the third value, so the
// mask is 4 and the word is 1, while 0.9 is cut to 0. Error 27 means too few values and 28 too
// many. Mask 16 has no bit among the four axes, so even one value is too many, yet ctrl_ka(0)
// without a value is too few.
TEST(MotorStatements, ControlWords) {
    expect_commands({
        {"ctrl(1, 100, 200, 300, 400)", {98, 1, 0, 100, 200, 300, 400}},
        {"ctrl(1, 32767, 0, var2, 0.9)", {98, 1, 4, 32767, 0, 1, 0}},
        {"ctrl(1, 100, 200, 300)", {}, 27},
        {"ctrl(3, 1, 2, 3, 4)", {}, 27},
        {"ctrl(1, 1, 2, 3, 4, 5)", {}, 28},
        {"ctrl(15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17)", {}, 28},
        {"ctrl(1, 40000, 0, 0, 0)", {}, 9},
        {"ctrl(1, -1, 0, 0, 0)", {}, 9},
        {"ctrl_ka(6, var1, 7)", {89, 6, 1, 0, 7}},
        {"ctrl_ka(1, cpos1)", {}, 29},
        {"ctrl_ka(1 2)", {}, 30},
        {"ctrl_ka 1", {}, 10},
        {"ctrl_ka", {}, 4},
        {"ctrl_ka(var1, 2)", {}, 31},
        {"ctrl_ka(0)", {}, 27},
        {"ctrl_ka(0, 5)", {}, 28},
        {"ctrl_ka(16, 5)", {}, 28},
        {"ctrl_ka(15, 1, 2, 3, 4, 5)", {}, 28},
        // A malformed number inside the list is the tokenizer's error alone.
        {"ctrl_ka(1, 1.)", {}, 6},
    });
}

// Values are scaled by 65536 into two words, low first, so 2 gives 0, 2 and -256 gives 0, 0xFF00.
// Hex is taken unscaled: 0x18000 is 1.5 and override(0x10000) equals override(1). The limit is 256
// either way from zero. override has no axis mask, its second word is just the variable flag, and
// a second argument ends in error 11 and not in a count error.
TEST(MotorStatements, VelocitiesAndOverride) {
    expect_commands({
        {"velmode(1, 2)", {112, 1, 0, 0, 2}},
        {"velmode(1, -1)", {112, 1, 0, 0, 0xFFFF}},
        {"velmode(1, 0x18000)", {112, 1, 0, 0x8000, 1}},
        {"velmode(1, 256)", {112, 1, 0, 0, 256}},
        {"velmode(1, -256)", {112, 1, 0, 0, 0xFF00}},
        {"velmode(3, var1, 5)", {112, 3, 1, 0, 0, 5}},
        {"velmode(1, 300)", {}, 9},
        {"velmode(1, 256.01)", {}, 9},
        {"velmode(1, 16777217)", {}, 9},
        {"velmode(3, var1)", {}, 27},
        {"velmode(1, var1, var2)", {}, 28},
        {"velmode(0, 5)", {}, 28},
        {"override(var2)", {139, 1, 1}},
        {"override(1)", {139, 0, 0, 1}},
        {"override(0x10000)", {139, 0, 0, 1}},
        {"override(300)", {}, 9},
        {"override(cpos1)", {}, 29},
        {"override(1, 2)", {}, 11},
    });
}

// Fractions are scaled by 32768 into one word, so 2 is accepted but leaves 0, the low word of
// 65536. In estop_acc(2, var3) the variable mask is 1 although the axis mask is 2, because it
// counts places in the list and not axes.
TEST(MotorStatements, AccelerationFractions) {
    expect_commands({
        {"maxacc(1, 0.5)", {113, 1, 0, 16384}},
        {"maxacc(1, 2)", {113, 1, 0, 0}},
        {"estop_acc(2, var3)", {134, 2, 1, 2}},
        {"cscale(1, 1)", {138, 1, 0, 32768}},
        {"maxacc(1, 2.5)", {}, 9},
        {"maxacc(1, -0.1)", {}, 9},
    });
}

// One word serves signed and unsigned values here: 65535 is stored as 0xFFFF and -32768 as 0x8000.
// Bounds are tested before the fraction is cut, so outgain(1, 4.5) fails although it would become
// 4.
TEST(MotorStatements, PositionAndWordValues) {
    expect_commands({
        {"posbrk_out(1, 10, 20)", {125, 1, 0, 10, 20}},
        {"posbrk_out(2, 65535, var4)", {125, 2, 2, 65535, 3}},
        {"posbrk_out(1, 10)", {}, 27},
        {"posbrk_out(1, 65536, 0)", {}, 9},
        {"motor_par(1, 65535)", {118, 1, 0, 0xFFFF}},
        {"flux_current(1, -32768)", {121, 1, 0, 0x8000}},
        {"curr_offset(2, var5)", {133, 2, 1, 4}},
        {"motor_par(1, -40000)", {}, 9},
        {"motor_par(1, 65536)", {}, 9},
        {"outgain(1, 4)", {129, 1, 0, 4}},
        {"outgain(1, 2.9)", {129, 1, 0, 2}},
        {"outgain(1, 4.5)", {}, 9},
    });
}

// These records have no variable mask, so a variable is refused with error 29. Each value is two
// words holding its low and high byte: 300 gives 44, 1 because 44 + 1 * 256 = 300. Half of 511 is
// 255.5 and is cut to 255.
TEST(MotorStatements, CurrentLoop) {
    expect_commands({
        // 100 % and 50 % of the converter's 511, as byte pairs.
        {"curr_limit(5, 100, 50)", {119, 5, 255, 1, 255, 0}},
        {"curr_limit(1, 0)", {119, 1, 0, 0}},
        {"curr_limit(1, 100.5)", {}, 9},
        {"curr_limit(1, var1)", {}, 29},
        {"curr_limit(3, 10)", {}, 27},
        {"curr_pid(1, 1, 2, 300)", {123, 1, 1, 0, 2, 0, 44, 1}},
        {"curr_pid(1, 1, 2)", {}, 27},
        {"curr_pid(1, 1, var1, 3)", {}, 29},
        {"curr_pid(1, 32768, 0, 0)", {}, 9},
        {"curr_pid(2, 1, 2, 3, 4, 5, 6)", {}, 28},
        {"curr_pid(15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13)", {}, 28},
    });
}

// motor_tech takes names only, so a number or the word on gives error 24. For pwm_freq the
// expected divisors fit 6400000 / frequency - 1, cut to an integer and split into bytes: 20000
// gives 319, words 63, 1, and 31000 gives 205. Mask 5 touches both pairs and needs two
// frequencies, but mask 3 is one pair and takes one.
TEST(MotorStatements, TechnologyAndPwm) {
    expect_commands({
        {"motor_tech(3, dc, brushless_dc)", {124, 3, 0, 0, 49, 0}},
        {"motor_tech(4, ac_ind)", {124, 4, 1, 0}},
        {"motor_tech(1, on)", {}, 24},
        {"motor_tech(1, 1)", {}, 24},
        {"motor_tech(1, dc, dc)", {}, 28},
        {"motor_tech(15, dc, dc, dc, dc, dc)", {}, 28},
        // The mask widens to whole axis pairs; one divisor per pair.
        {"pwm_freq(1, 20000)", {127, 3, 63, 1}},
        {"pwm_freq(5, 20000, 10000)", {127, 15, 63, 1, 127, 2}},
        {"pwm_freq(4, 31000)", {127, 12, 205, 0}},
        {"pwm_freq(1, 1000)", {127, 3, 255, 24}},
        {"pwm_freq(5, 20000)", {}, 27},
        {"pwm_freq(1)", {}, 27},
        {"pwm_freq(3, 1000, 1000)", {}, 28},
        {"pwm_freq(15, 1000, 1000, 1000)", {}, 28},
        {"pwm_freq(16, 1000)", {}, 28},
        {"pwm_freq(1, 999)", {}, 9},
        {"pwm_freq(1, 31001)", {}, 9},
        {"pwm_freq(1, var1)", {}, 29},
    });
}

// Three values for each axis become six words: the first as a byte pair, the next two as single
// words, then a computed pair. That pair is 524288 * b / a: for 1000 and 10 it is 5242.88, cut to
// 5242, which is 122 + 20 * 256.
TEST(MotorStatements, EncoderMagnitude) {
    expect_commands({
        {"encod_mag(1, 1000, 10, 1)", {128, 1, 232, 3, 10, 1, 122, 20}},
        {"encod_mag(3, 1000, 10, 1, 2000, 20, 0)",
         {128, 3, 232, 3, 10, 1, 122, 20, 208, 7, 20, 0, 122, 20}},
        // 524288 / 3 = 174762.67: only the low 16 bits go into the byte pair.
        {"encod_mag(1, 3, 1, 0)", {128, 1, 3, 0, 1, 0, 170, 170}},
        // The ratio divides by a: an a that is (or truncates to) 0 is refused.
        {"encod_mag(1, 0, 10, 1)", {}, 9},
        {"encod_mag(1, 0.5, 10, 1)", {}, 9},
        {"encod_mag(1, 32768, 10, 1)", {}, 9},
        {"encod_mag(1, 1, 41, 0)", {}, 9},
        {"encod_mag(1, 1, 40, 2)", {}, 9},
        {"encod_mag(1, 1000, 10)", {}, 27},
        {"encod_mag(1, 1000, 10, 1, 5)", {}, 28},
        {"encod_mag(1, var1, 1, 1)", {}, 29},
    });
}

// vector4_block wants whole axis pairs, so 3, 12 and 15 pass and 5 does not, with one on or off
// value for each pair. Its mask is not cut to an integer (3.5 fails), whereas viewvec(1.9, 6.9) is
// stored as 1, 6. viewvec still tests its bounds first, so 0.5 and 7.5 are out.
TEST(MotorStatements, VectorSettings) {
    expect_commands({
        {"vector4_block(15, on, 0)", {132, 15, 1, 0, 0, 0}},
        {"vector4_block(12, off)", {132, 12, 0, 0}},
        {"vector4_block(5, 1)", {}, 31},
        {"vector4_block(3.5, 1)", {}, 31},
        {"vector4_block(3, 2)", {}, 24},
        {"vector4_block(3, 0.5)", {}, 24},
        {"vector4_block(3, var1)", {}, 24},
        {"vector4_block(3)", {}, 27},
        {"vector4_block(15, 1)", {}, 27},
        {"vector4_block(3, 1, 1)", {}, 28},
        {"vector4_block(15, 1, 1, 1, 1, 1)", {}, 28},
        {"viewvec(15, 7)", {131, 15, 7}},
        {"viewvec(1.9, 6.9)", {131, 1, 6}},
        {"viewvec(16, 0)", {}, 31},
        {"viewvec(0.5, 0)", {}, 31},
        {"viewvec(1, 8)", {}, 36},
        {"viewvec(1, 7.5)", {}, 36},
        {"viewvec(1, var1)", {}, 36},
        {"viewvec(1 2)", {}, 30},
        {"viewvec(1, 2, 3)", {}, 11},
    });
}

}  // namespace
}  // namespace tavoc::test
