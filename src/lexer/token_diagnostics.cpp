/*
 * Turns the reader's column and token length into a caret column and a token place, and passes
 * both on to the reporters that take explicit positions. Both come from the live lexer state, so a
 * report has to be made before the next token is read.
 */
#include "lexer/token_diagnostics.h"

namespace tavoc {

namespace {

// The characters of the token as written: a NUL byte among them counts.
int token_length(const LexContext& ctx) {
    return ctx.lex.token_len;
}

int token_column(const LexContext& ctx) {
    return ctx.line.column - (token_length(ctx) - 1);
}

}  // namespace

TokenPlace current_token(const LexContext& ctx) {
    // The token just read ends before the current character.
    int length = token_length(ctx);
    int column = ctx.line.column - length;
    // A token carried over from the previous line piece can be longer than the column: column 2
    // with length 5 gives -3, so one character at column 2 is marked instead.
    if (column < 1 || length == 0) return {ctx.line.column > 0 ? ctx.line.column : 1, 1};
    return {column, length};
}

void report_error(LexContext& ctx, int n) {
    report_error_at(ctx, n, ctx.line.column, current_token(ctx));
}

void report_error_about(LexContext& ctx, int n, TokenPlace about) {
    report_error_at(ctx, n, ctx.line.column, about);
}

// The column must already stand on the word's first character; read_word moves it back for this
// call and restores it afterwards.
void report_error_for_word(LexContext& ctx, int n, int length, const char* hint) {
    report_error_at(ctx, n, ctx.line.column, {ctx.line.column, length}, hint);
}

void report_warning(LexContext& ctx, int n, const char* extra) {
    report_warning_at(ctx, n, extra, ctx.line.column, current_token(ctx));
}

// Unlike report_error, which leaves token_code to its caller, this sets TK_ERROR itself.
void error_at_token(LexContext& ctx, int n) {
    ctx.lex.token_code = TK_ERROR;
    report_error_at(ctx, n, token_column(ctx), current_token(ctx));
}

void warning_at_token(LexContext& ctx, int n) {
    report_warning_at(ctx, n, nullptr, token_column(ctx), current_token(ctx));
}

void warning_at_token_with_text(LexContext& ctx, int n, const char* text) {
    report_warning_at(ctx, n, text, token_column(ctx), current_token(ctx));
}

}  // namespace tavoc
