#include "fmt/line_tokens.h"

#include <cstring>

#include "lexer/lexer.h"
#include "lexer/tokenizer.h"

namespace tavoc::fmt {

LineTokenizer::LineTokenizer() : ctx_(std::make_unique<LexContext>()) {
    // A silent reader (as in pass 1): errors only set the error state.
    ctx_->output_enabled = false;
    ctx_->lex.input = nullptr;
}

LineTokenizer::~LineTokenizer() = default;

void LineTokenizer::tokens(std::string_view code, std::vector<LineToken>& out) {
    out.clear();
    Lexer& lx = ctx_->lex;
    const int n = static_cast<int>(code.size() < kLinePiece ? code.size() : kLinePiece);
    // The line as the reader would have fetched it, with its line feed; the
    // reader stands at the end of its input, so it never reads past it.
    memcpy(ctx_->line.text, code.data(), static_cast<size_t>(n));
    ctx_->line.text[n] = '\n';
    ctx_->line.text[n + 1] = '\0';
    ctx_->line.length = n + 1;
    lx.work_len = n + 1;
    lx.pos = 0;
    ctx_->line.column = 0;
    lx.at_eof = true;
    lx.label_reference_mode = false;
    lx.token_code = 0;
    next_char(*ctx_);
    while (true) {
        while (lx.current_char == ' ') next_char(*ctx_);
        if (lx.current_char == '\n' || lx.current_char == kEndChar) break;
        const int start = lx.pos - 1;
        next_token(*ctx_);
        int end = lx.current_char == kEndChar ? n : lx.pos - 1;
        if (end > n) end = n;
        if (end <= start) {
            // Every token takes at least its first character.
            end = start + 1;
            if (lx.pos - 1 < end) next_char(*ctx_);
        }
        out.push_back({start, end, lx.token_code});
    }
}

}  // namespace tavoc::fmt
