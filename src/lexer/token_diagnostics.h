// Diagnostics about the current token and the current column: the caret
// stands under the token's last character (or the current column) in the
// listing and the log, and the located form covers the whole token.
#pragma once

#include "core/diagnostics.h"
#include "lexer/lexer.h"

namespace tavoc {

// The token just read, for the located diagnostics.
TokenPlace current_token(const LexContext& ctx);

// Reports error n with the caret at the current column.
void report_error(LexContext& ctx, int n);
// Reports error n with the caret at the current column, about the word of
// `length` characters that starts there; `hint` is a suggestion for the
// located diagnostic ("did you mean 'axmove'?").
void report_error_for_word(LexContext& ctx, int n, int length, const char* hint = nullptr);
// Reports error n with the caret at the current column, about the token at
// `about` (the statement's keyword, a value read before).
void report_error_about(LexContext& ctx, int n, TokenPlace about);
// Reports warning n (with an optional extra line) at the current column.
void report_warning(LexContext& ctx, int n, const char* extra = nullptr);

// Sets the error token state and reports error n under the current token.
void error_at_token(LexContext& ctx, int n);
// Reports warning n under the current token.
void warning_at_token(LexContext& ctx, int n);
void warning_at_token_with_text(LexContext& ctx, int n, const char* text);

}  // namespace tavoc
