/*
 * Builds strings through a fixed stack buffer; hex_bytes calls printf_string once per byte.
 */
#include "base/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace tavoc {

std::string printf_string(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string hex_bytes(const uint8_t* p, size_t n) {
    std::string s;
    // Bytes after the first get a leading blank; zero bytes give empty text.
    for (size_t i = 0; i < n; ++i) s += printf_string(i ? " %02X" : "%02X", p[i]);
    return s;
}

}  // namespace tavoc
