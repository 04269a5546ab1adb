#include "support/statement_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "compile/statement_loop.h"
#include "driver/diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc::test {

namespace {

std::string file_text(FILE* f) {
    std::string s;
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// The error numbers of the " ***ERROR: text." lines of a log.
std::vector<int> logged_errors(const std::string& log) {
    static const char kMark[] = " ***ERROR: ";
    std::vector<int> out;
    for (size_t p = log.find(kMark); p != std::string::npos; p = log.find(kMark, p + 1)) {
        size_t start = p + strlen(kMark);
        size_t end = log.find(".\n", start);
        std::string text = log.substr(start, end - start);
        int n = -1;
        for (int k = 0; k < kErrorTableSize; ++k)
            if (text == error_text(k)) n = k;
        out.push_back(n);
    }
    return out;
}

}  // namespace

StatementResult run_statement(const std::string& source, int pass,
                              const std::string& options_file) {
    CompileContext ctx;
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
        report_error(ctx, 1);
        ctx.lex.token_code = TK_ERROR;
    }
    StatementResult r;
    if (ctx.lex.token_code != TK_ERROR && ctx.cur.hllcode > 0) {
        r.opcode = ctx.cur.hllcode;
        for (int k = 1; k <= ctx.cur.arg_count(); ++k) r.words.push_back(ctx.cur.get(k) & 0xFFFF);
    }
    r.errors = logged_errors(file_text(ctx.log));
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
