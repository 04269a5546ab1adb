#include "lexer/token_diagnostics.h"

#include <cstring>

namespace tavoc {

namespace {

int token_length(const LexContext& ctx) {
    return static_cast<int>(strlen(ctx.lex.token_text));
}

int token_column(const LexContext& ctx) {
    return ctx.line.column - (token_length(ctx) - 1);
}

}  // namespace

void error_at_token(LexContext& ctx, int n) {
    ctx.lex.token_code = TK_ERROR;
    report_error_at(ctx, n, token_column(ctx), token_length(ctx));
}

void warning_at_token(LexContext& ctx, int n) {
    report_warning_at(ctx, n, nullptr, token_column(ctx), token_length(ctx));
}

void warning_at_token_with_text(LexContext& ctx, int n, const char* text) {
    report_warning_at(ctx, n, text, token_column(ctx), token_length(ctx));
}

}  // namespace tavoc
