// The controller's character set as UTF-8.
//
// The compiler's own texts are written in the DOS code page 437 of the
// controller's tools: the notes of a planned move say "(200\xE6s)" for 200 µs
// and "counts/200\xE6s\xFD" for a square. Every front end that shows such text
// (the terminal, the report page, the language server) decodes it here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavoc {

// The UTF-8 text of byte `byte` of the controller's character set; bytes
// below 0x80 are ASCII and come back as themselves.
std::string_view controller_char_utf8(unsigned char byte);

// The length of the valid UTF-8 sequence that starts at s[i] (1 for an ASCII
// byte), 0 when none starts there (a stray byte, an overlong form, a
// surrogate, a code point beyond U+10FFFF).
size_t utf8_sequence_length(std::string_view s, size_t i);

// Text of the compiler (or of a source) for a UTF-8 reader: valid UTF-8
// sequences are kept, every other byte above 127 is read in the
// controller's character set.
std::string controller_text_to_utf8(std::string_view text);

}  // namespace tavoc
