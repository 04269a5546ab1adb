/*
 * Feeds a compile context from a string and captures its log and listing in memory streams, so
 * that tokens and single statements can be compiled and examined at once. TextInput owns the
 * context and the buffers, result_of() takes the record and the errors from it, and the statement
 * and command tables are built on these two. The log is never cleared, so errors accumulate over
 * the statements compiled through one TextInput.
 */
#include "support/text_input.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "compile/pass_context.h"
#include "compile/statement_loop.h"
#include "core/diagnostics.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc::test {

TextInput::TextInput(const std::string& text, bool pass2)
    : ctx_(std::make_unique<PassContext>()), text_(text) {
    PassContext& c = *ctx_;
    // The stream reads text_ in place, so the member must stay unchanged while the stream is open.
    // An empty text gets an empty temporary file, because fmemopen() may refuse a size of zero.
    c.compile_input = text_.empty() ? tmpfile() : fmemopen(text_.data(), text_.size(), "r");
    c.lex.input = c.compile_input;
    // The memory streams keep the addresses of these members and update them on a flush or close,
    // so the object must stay where it was built.
    c.log = open_memstream(&log_buf_, &log_size_);
    c.listing = open_memstream(&list_buf_, &list_size_);
    c.output_enabled = pass2;
    c.instruction_counter = 1;
    c.listing_out.line_on_page = 1;  // no page header in the captured listing
    c.listing_out.page = 1;
    reset_reader(c);
    next_char(c);
}

TextInput::~TextInput() {
    // A memory stream may still use its buffer until it is closed, so the buffers are freed only
    // after close_all().
    ctx_->close_all();
    free(log_buf_);
    free(list_buf_);
}

int TextInput::token() {
    next_token(*ctx_);
    return ctx_->lex.token_code;
}

void TextInput::statement() {
    PassContext& c = *ctx_;
    const int pass = c.output_enabled ? 2 : 1;
    // Clears the previous statement's record, which would otherwise still be there when this
    // statement makes none.
    c.cur = Instruction{};
    next_token(c);
    const DispatchEntry& e = dispatch_entry(pass, c.lex.token_code);
    if (e.handler) {
        e.handler(c, e.param);
    } else if (pass == 2) {
        report_error(c, 1);
        c.lex.token_code = TK_ERROR;
    }
}

std::vector<int> TextInput::words() const {
    const Instruction& cur = ctx_->cur;
    // Arguments count from 1: with an arg_count() of 3 the range is args[1] to args[3].
    return std::vector<int>(cur.args + 1, cur.args + 1 + cur.arg_count());
}

std::vector<int> TextInput::errors(bool warnings) {
    return reported(log(), warnings);
}

std::string TextInput::log() {
    // The buffer pointer and size are current only after a flush, and a later write may move the
    // buffer; hence the copy.
    fflush(ctx_->log);
    return std::string(log_buf_, log_size_);
}

std::string TextInput::listing() {
    fflush(ctx_->listing);
    return std::string(list_buf_, list_size_);
}

std::vector<int> reported(const std::string& text, bool warnings) {
    std::vector<int> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        int count = warnings ? kWarningTableSize : kErrorTableSize;
        for (int n = 0; n < count; ++n) {
            std::string expected = warnings ? std::string(" ***WARNING: ") + warning_text(n)
                                            : std::string(" ***ERROR: ") + error_text(n);
            if (line == expected + ".") {
                // The first matching number wins, so of two numbers with the same text the lower
                // one is reported.
                out.push_back(n);
                break;
            }
        }
    }
    return out;
}

StatementResult result_of(TextInput& in) {
    const PassContext& c = in.ctx();
    StatementResult r;
    // A statement that ended in TK_ERROR yields opcode 0 and no words, even if its handler had
    // already filled in part of the record.
    if (c.lex.token_code != TK_ERROR && c.cur.hllcode > 0) {
        r.opcode = c.cur.hllcode;
        for (int w : in.words()) r.words.push_back(w & 0xFFFF);
    }
    r.errors = in.errors();
    return r;
}

StatementResult run_statement(const std::string& source, int pass,
                              const std::string& options_file) {
    TextInput in(source, pass == 2);
    in.ctx().options_file = options_file;
    in.statement();
    return result_of(in);
}

void expect_statements(const std::vector<StatementCase>& cases, const std::string& options_file) {
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.source + (c.turbo ? " (turbo)" : ""));
        TextInput in(c.source, true);
        // The constructor has read just the first character, so options set here are in place
        // before the first token is read.
        in.ctx().options_file = options_file;
        in.ctx().turbo_mode = c.turbo;
        in.statement();
        StatementResult r = result_of(in);
        EXPECT_EQ(r.opcode, c.opcode);
        EXPECT_EQ(r.words, c.words);
        EXPECT_EQ(r.errors, c.errors);
    }
}

std::ostream& operator<<(std::ostream& os, const CommandResult& r) {
    os << "error " << r.error << ", words {";
    for (size_t i = 0; i < r.words.size(); ++i) os << (i ? ", " : "") << r.words[i];
    return os << "}";
}

CommandResult compile_command(const std::string& text) {
    StatementResult s = run_statement(text + "\n");
    CommandResult r;
    // An error takes precedence over a record, and only the first is kept. Without errors, an
    // opcode other than 5 leaves error 0 and no words, which looks the same as a statement that
    // makes no record.
    if (!s.errors.empty()) {
        r.error = s.errors.front();
    } else if (s.opcode == 5) {
        r.words = s.words;
    }
    return r;
}

void expect_commands(const std::vector<CommandCase>& cases) {
    for (const CommandCase& c : cases) {
        CommandResult r = compile_command(c.text);
        // The result is printed with either mismatch, so a wrong error number also shows the words
        // that were made, as in "error 0, words {1, 2}".
        EXPECT_EQ(r.error, c.error) << c.text << ": " << r;
        EXPECT_EQ(r.words, c.words) << c.text << ": " << r;
    }
}

}  // namespace tavoc::test
