// Diagnostics about the current token: the caret stands under its last
// character in the listing and the log, and the located form covers the
// whole token.
#pragma once

#include "core/diagnostics.h"
#include "lexer/lexer.h"

namespace tavoc {

// Sets the error token state and reports error n under the current token.
void error_at_token(LexContext& ctx, int n);
// Reports warning n under the current token.
void warning_at_token(LexContext& ctx, int n);
void warning_at_token_with_text(LexContext& ctx, int n, const char* text);

}  // namespace tavoc
