// The controller's 48-bit floating-point constants.
#pragma once

#include <cstdint>

namespace tavoc {

struct ControllerFloat {
    uint16_t exponent = 0x8000;
    uint16_t middle = 0;
    uint16_t low = 0;
};

ControllerFloat encode_constant(double value);

}  // namespace tavoc
