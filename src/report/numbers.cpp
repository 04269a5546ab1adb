/*
 * Formats numbers for display, where a value that is not finite becomes a dash, and for drawing
 * data, where it becomes 0 so that coordinates stay numeric.
 */
#include "report/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "checks/profile.h"

namespace tavoc::numbers {

namespace {

std::string fmt(const char* format, double v) {
    char buf[64];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

std::string num(double v, int decimals) {
    if (!std::isfinite(v)) return "—";
    std::string s = fmt(("%." + std::to_string(std::clamp(decimals, 0, 9)) + "f").c_str(), v);
    // Only signs, zeros and a point remain when a small negative rounds away: -0.004 with 2
    // decimals.
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

std::string val(double v) {
    if (!std::isfinite(v)) return "—";
    const double a = std::fabs(v);
    if (a == 0) return "0";
    if (a >= 1e9 || a < 1e-3) return fmt("%.4e", v);
    // Six significant digits: 1234.5 gives "1234.50". Below 0.1 the cap of 6 decimals leaves
    // fewer.
    int decimals = std::max(0, 5 - static_cast<int>(std::floor(std::log10(a))));
    return num(v, std::min(decimals, 6));
}

std::string exact(double v) {
    std::string s = num(v, 7);
    // Seven decimals guarantee a point, which stops the stripping: 10.0000000 becomes "10.", then
    // "10".
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string int_str(long long v) {
    return std::to_string(v);
}

std::string hex32(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string cps(double velocity_word) {
    return val(velocity_per_s(velocity_word));
}

std::string g(double v, int digits) {
    if (!std::isfinite(v)) return "0";
    char buf[40];
    snprintf(buf, sizeof buf, "%.*g", digits, v);
    std::string s = buf;
    if (s == "-0") s = "0";
    return s;
}

double nice_step(double raw) {
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    const double e = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / e;
    // For 25, e is 10 and f is 2.5, so the step is 50.
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * e;
}

}  // namespace tavoc::numbers
