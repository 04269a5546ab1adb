#include "support/text_input.h"

#include <cstdlib>

#include "compile/pass_context.h"
#include "lexer/tokenizer.h"

namespace tavoc::test {

TextInput::TextInput(const std::string& text, bool pass2)
    : ctx_(std::make_unique<PassContext>()), text_(text) {
    PassContext& c = *ctx_;
    c.compile_input = text_.empty() ? tmpfile() : fmemopen(text_.data(), text_.size(), "r");
    c.lex.input = c.compile_input;
    c.log = open_memstream(&log_buf_, &log_size_);
    c.listing = open_memstream(&list_buf_, &list_size_);
    c.output_enabled = pass2;
    c.listing_out.line_on_page = 1;  // no page header in the captured listing
    c.listing_out.page = 1;
    reset_reader(c);
    next_char(c);
}

TextInput::~TextInput() {
    ctx_->close_all();
    free(log_buf_);
    free(list_buf_);
}

int TextInput::token() {
    next_token(*ctx_);
    return ctx_->lex.token_code;
}

std::string TextInput::log() {
    fflush(ctx_->log);
    return std::string(log_buf_, log_size_);
}

std::string TextInput::listing() {
    fflush(ctx_->listing);
    return std::string(list_buf_, list_size_);
}

}  // namespace tavoc::test
