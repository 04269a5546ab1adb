/*
 * Checks how encode_constant turns a double into three 16-bit words. The first word holds a signed
 * exponent in its high byte and the sign and top fraction bits of a two's complement mantissa in
 * its low byte; the other two continue the fraction. One test compares reference values word by
 * word, and the other drives the rounding across a power of two and into the upper limit.
 */
#include "compile/cfloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavoc {
namespace {

// Example: 10.0 is 1.25 x 2^3, so the exponent byte is 03 and the fraction .25 gives 20, together
// 0x0320. For -10.0 the mantissa is -2 + .75, which gives E0.
struct FloatCase {
    double value;
    uint16_t exponent, middle, low;
};

TEST(ControllerFloat, EncodesReferenceValues) {
    // Both zeros share one code, and 1e-40, too small for the exponent byte, falls to it as well.
    // Values too large, infinities included, stop at the largest code of their sign.
    const FloatCase cases[] = {
        {0.0, 0x8000, 0x0000, 0x0000},
        {-0.0, 0x8000, 0x0000, 0x0000},
        {1.0, 0x0000, 0x0000, 0x0000},
        {-1.0, 0xFF80, 0x0000, 0x0000},
        {2.0, 0x0100, 0x0000, 0x0000},
        {0.5, 0xFF00, 0x0000, 0x0000},
        {1.5, 0x0040, 0x0000, 0x0000},
        {-1.5, 0x00C0, 0x0000, 0x0000},
        {3.0, 0x0140, 0x0000, 0x0000},
        {-3.0, 0x01C0, 0x0000, 0x0000},
        {10.0, 0x0320, 0x0000, 0x0000},
        {-10.0, 0x03E0, 0x0000, 0x0000},
        {0.1, 0xFC4C, 0xCCCC, 0xCCCD},
        {65535, 0x0F7F, 0xFF00, 0x0000},
        {3.141592653589793, 0x0149, 0x0FDA, 0xA221},
        {-3.141592653589793, 0x01B6, 0xF025, 0x5DDF},
        {2147483647, 0x1E7F, 0xFFFF, 0xFE00},
        {1e-40, 0x8000, 0x0000, 0x0000},
        {1e300, 0x7F7F, 0xFFFF, 0xFFFF},
        {-1e300, 0x7F80, 0x0000, 0x0000},
        {5.0, 0x0220, 0x0000, 0x0000},
        {-5.0, 0x02E0, 0x0000, 0x0000},
        {2.5, 0x0120, 0x0000, 0x0000},
        {std::numeric_limits<double>::infinity(), 0x7F7F, 0xFFFF, 0xFFFF},
        {-std::numeric_limits<double>::infinity(), 0x7F80, 0x0000, 0x0000},
        {std::numeric_limits<double>::denorm_min(), 0x8000, 0x0000, 0x0000},
    };
    for (const FloatCase& c : cases) {
        ControllerFloat f = encode_constant(c.value);
        EXPECT_EQ(f.exponent, c.exponent) << c.value;
        EXPECT_EQ(f.middle, c.middle) << c.value;
        EXPECT_EQ(f.low, c.low) << c.value;
    }
}

// All 39 fraction bits set and the first dropped bit set: the rounding
// carries into the exponent, giving the next power of two.
TEST(ControllerFloat, RoundingCarryGivesNextPowerOfTwo) {
    double almost_two = std::nextafter(2.0, 0.0);  // 1.111...1 x 2^0
    ControllerFloat f = encode_constant(almost_two);
    EXPECT_EQ(f.exponent, 0x0100);
    EXPECT_EQ(f.middle, 0);
    EXPECT_EQ(f.low, 0);
    ControllerFloat n = encode_constant(-almost_two);  // -2.0 = -2 x 2^0
    EXPECT_EQ(n.exponent, 0x0080);
    // The exponent is already 127 here, the most a signed byte holds, so a carry has nowhere to
    // go.
    ControllerFloat top = encode_constant(std::nextafter(std::ldexp(1.0, 128), 0.0));
    EXPECT_EQ(top.exponent, 0x7F7F);  // saturates instead of wrapping the exponent
}

}  // namespace
}  // namespace tavoc
