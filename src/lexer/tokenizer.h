// Character reader and tokenizer of the compile passes.
#pragma once

#include "driver/context.h"

namespace tavoc {

enum CharClass : uint8_t { CC_LETTER = 0, CC_DIGIT = 1, CC_COMMENT = 2, CC_OTHER = 3, CC_HEX = 4, CC_END = 5 };

// Class of a byte in the word table and in the hexadecimal table.
CharClass word_class(int c);
CharClass hex_class(int c);

// Points the reader at an empty line, so that its first read fetches the
// first line of ctx.lex.input.
void reset_reader(CompileContext& ctx);
// Reads the next line piece into line_text and echoes it to the listing.
bool fetch_line(CompileContext& ctx);
void next_char(CompileContext& ctx);
void skip_blanks(CompileContext& ctx);
void next_token(CompileContext& ctx);
// Discards the rest of the current line and reads the first character of the next.
void skip_line(CompileContext& ctx);

// Appends a character to token_text (silently ignored past 255 characters).
void append_token_char(CompileContext& ctx, int c);

// Helpers for handlers.
inline bool is_variable_token(int code) { return code >= 105 && code <= 232; }
inline int variable_index(int code) { return code - 105; }

}  // namespace tavoc
