// Text made from numbers, for messages and dumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavoc {

// printf into a string (at most 511 characters; longer texts are cut).
std::string printf_string(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Bytes as two-digit hexadecimal numbers separated by blanks: "11 22 33".
std::string hex_bytes(const uint8_t* p, size_t n);

}  // namespace tavoc
