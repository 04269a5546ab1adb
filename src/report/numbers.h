// Numbers as the report's pages and exports write them.
#pragma once

#include <cstdint>
#include <string>

namespace tavoc::numbers {

// A number with `decimals` places (0..9), "-0" shown as "0", "—" when it is
// not finite.
std::string num(double v, int decimals = 0);

// Significant-figure form for values of any size (user units).
std::string val(double v);

// A value with as many decimals as it needs (up to 7): gear ratios.
std::string exact(double v);

std::string int_str(long long v);

// "0x0012ABCD".
std::string hex32(uint32_t v);

// A velocity word (counts per sample x 65536) as counts/s, in val's form.
std::string cps(double velocity_word);

// `digits` significant digits in the shortest form ("%g"), "-0" as "0",
// "0" when it is not finite: coordinates and data of the drawings.
std::string g(double v, int digits = 7);

// The 1-2-5 step at or above `raw` (1 for a step that is no positive
// number): the spacing of the ticks of a chart.
double nice_step(double raw);

}  // namespace tavoc::numbers
