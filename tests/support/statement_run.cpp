/*
 * Compiles one statement from a temporary file through the dispatch table, with the log in a
 * second temporary file, and gets the error numbers back by matching log lines against the message
 * tables. The reader is reset and the first character read before the first token, whose code
 * selects the handler. Each case of a table gets a fresh context, so nothing in it carries over.
 */
#include "support/statement_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "compile/pass_context.h"
#include "compile/statement_loop.h"
#include "core/diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc::test {

std::string file_text(FILE* f) {
    std::string s;
    fflush(f);
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

std::vector<int> reported(const std::string& text, bool warnings) {
    std::vector<int> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        int count = warnings ? kWarningTableSize : kErrorTableSize;
        for (int n = 0; n < count; ++n) {
            std::string expected = warnings ? std::string(" ***WARNING: ") + warning_text(n)
                                            : std::string(" ***ERROR: ") + error_text(n);
            // The whole line has to match, full stop included, so a message that begins like
            // another is not taken for it. Lines that match no message are skipped.
            if (line == expected + ".") {
                out.push_back(n);
                break;
            }
        }
    }
    return out;
}

StatementResult run_statement(const std::string& source, int pass,
                              const std::string& options_file) {
    PassContext ctx;
    ctx.output_enabled = pass == 2;
    ctx.options_file = options_file;
    ctx.log = tmpfile();
    FILE* in = tmpfile();
    fwrite(source.data(), 1, source.size(), in);
    rewind(in);
    ctx.lex.input = in;
    reset_reader(ctx);
    next_char(ctx);
    next_token(ctx);
    const DispatchEntry& e = dispatch_entry(pass, ctx.lex.token_code);
    if (e.handler) {
        e.handler(ctx, e.param);
    } else if (pass == 2) {
        // A word without a handler is an error in pass 2 only; TK_ERROR then keeps the check below
        // from reading a record.
        report_error(ctx, 1);
        ctx.lex.token_code = TK_ERROR;
    }
    StatementResult r;
    if (ctx.lex.token_code != TK_ERROR && ctx.cur.hllcode > 0) {
        r.opcode = ctx.cur.hllcode;
        // The mask makes negative values comparable with the unsigned words of a file: -1 becomes
        // 65535.
        for (int k = 1; k <= ctx.cur.arg_count(); ++k) r.words.push_back(ctx.cur.get(k) & 0xFFFF);
    }
    r.errors = reported(file_text(ctx.log));
    fclose(in);
    fclose(ctx.log);
    return r;
}

void expect_statements(const std::vector<StatementCase>& cases, const std::string& options_file) {
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.source);
        StatementResult r = run_statement(c.source, 2, options_file);
        EXPECT_EQ(r.opcode, c.opcode);
        EXPECT_EQ(r.words, c.words);
        EXPECT_EQ(r.errors, c.errors);
    }
}

}  // namespace tavoc::test
