#include "compile/cfloat.h"

#include <cstring>

namespace tavoc {

// The controller float: an 8-bit two's-complement exponent and a 40-bit
// two's-complement mantissa (sign bit and 39 fraction bits with an implied
// leading 1, or -2 for negative numbers), in three 16-bit words.
ControllerFloat encode_constant(double value) {
    constexpr ControllerFloat kZero{0x8000, 0x0000, 0x0000};
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t m = bits & ((uint64_t{1} << 52) - 1);

    if (biased == 0 && m == 0) return kZero;  // +0.0 and -0.0
    int e = biased - 1023;
    if (e <= -128) return kZero;

    uint64_t f = m >> 13;       // fraction bits 38..0
    if ((m >> 12) & 1) f += 1;  // round on the first dropped bit
    if (f >> 39) {
        // The rounding carried out of the fraction: the mantissa reached 2,
        // which is 1.0 times the next power of two.
        f = 0;
        e += 1;
    }
    if (e >= 128) {
        return negative ? ControllerFloat{0x7F80, 0x0000, 0x0000}
                        : ControllerFloat{0x7F7F, 0xFFFF, 0xFFFF};
    }

    uint64_t q = f;
    if (negative) {
        q = (~f + 1) & ((uint64_t{1} << 40) - 1);
        if (q == 0) {
            // -2^e is written as -2 x 2^(e-1).
            return ControllerFloat{static_cast<uint16_t>(((e - 1) & 0xFF) << 8 | 0x80), 0, 0};
        }
    }
    ControllerFloat out;
    out.exponent = static_cast<uint16_t>((e & 0xFF) << 8 | ((q >> 32) & 0xFF));
    out.middle = static_cast<uint16_t>((q >> 16) & 0xFFFF);
    out.low = static_cast<uint16_t>(q & 0xFFFF);
    return out;
}

}  // namespace tavoc
