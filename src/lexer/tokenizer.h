// Character reader and tokenizer of the compile passes.
#pragma once

#include "lexer/lexer.h"

namespace tavoc {

enum CharClass : uint8_t {
    CC_LETTER = 0,
    CC_DIGIT = 1,
    CC_COMMENT = 2,
    CC_OTHER = 3,
    CC_HEX = 4,
    CC_END = 5
};

// Class of a byte in the word table and in the hexadecimal table.
CharClass word_class(int c);
CharClass hex_class(int c);

// Points the reader at an empty line, so that its first read fetches the
// first line of ctx.lex.input.
void reset_reader(LexContext& ctx);
// Reads the next line piece into line_text and echoes it to the listing.
bool fetch_line(LexContext& ctx);
// Writes the lines this pass has read so far to the listing again, from the
// start of the input, as fetch_line echoes them (pass 1 echoes none as it
// reads; a fatal stop in pass 1 leaves them in the listing through this).
void list_lines_read(LexContext& ctx);
// Reads the next character into current_char: tabs read as a blank and move
// the column to the next multiple of 8, a line piece that is used up fetches
// the next one, and the end of the input reads as kEndChar.
void next_char_general(LexContext& ctx);
// Every character of a pass goes through here, so the ordinary case (a
// character within the line that is neither a tab nor the byte 127) is
// inline.
inline void next_char(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    if (lx.pos < lx.work_len) {
        int c = static_cast<unsigned char>(ctx.line.text[lx.pos]);
        if (c != '\t' && c != kEndChar) {
            ++lx.pos;
            ++ctx.line.column;
            lx.current_char = c;
            return;
        }
    }
    next_char_general(ctx);
}
void skip_blanks(LexContext& ctx);
void next_token(LexContext& ctx);
// Discards the rest of the current line and reads the first character of the next.
void skip_line(LexContext& ctx);

// Appends a character to token_text (silently ignored past 255 characters).
inline void append_token_char(LexContext& ctx, int c) {
    Lexer& lx = ctx.lex;
    if (lx.token_len < kLinePiece) {
        lx.token_text[lx.token_len++] = static_cast<char>(c);
        lx.token_text[lx.token_len] = '\0';
    }
}

// Helpers for handlers.
inline bool is_variable_token(int code) {
    return code >= 105 && code <= 232;
}
inline int variable_index(int code) {
    return code - 105;
}

}  // namespace tavoc
