// Compiles one statement as pass 2 does, through the dispatch table, and
// reports the words of its record or the first error it printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "compile/statement_loop.h"
#include "driver/context.h"
#include "driver/diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc::test {

struct StatementResult {
    int error = 0;           // first error reported, 0 for none
    std::vector<int> words;  // words 1..arg_count (low 16 bits) when a record was made
};

inline std::ostream& operator<<(std::ostream& os, const StatementResult& r) {
    os << "error " << r.error << ", words {";
    for (size_t i = 0; i < r.words.size(); ++i) os << (i ? ", " : "") << r.words[i];
    return os << "}";
}

inline StatementResult compile_statement(const std::string& text) {
    CompileContext ctx;
    ctx.output_enabled = true;
    ctx.listing = tmpfile();
    std::string source = text + "\n";
    ctx.lex.input = fmemopen(source.data(), source.size(), "r");
    reset_reader(ctx);
    next_char(ctx);
    next_token(ctx);
    const DispatchEntry& entry = dispatch_entry(2, ctx.lex.token_code);
    if (entry.handler) entry.handler(ctx, entry.param);

    StatementResult result;
    rewind(ctx.listing);
    char line[512];
    while (result.error == 0 && fgets(line, sizeof line, ctx.listing)) {
        for (int n = 1; n < kErrorTableSize; ++n) {
            std::string wanted = std::string(" ***ERROR: ") + error_text(n) + ".\n";
            if (wanted == line) {
                result.error = n;
                break;
            }
        }
    }
    if (result.error == 0 && ctx.cur.hllcode == 5)
        for (int k = 1; k <= ctx.cur.arg_count(); ++k)
            result.words.push_back(ctx.cur.get(k) & 0xFFFF);
    fclose(ctx.lex.input);
    fclose(ctx.listing);
    ctx.lex.input = nullptr;
    ctx.listing = nullptr;
    return result;
}

struct StatementCase {
    const char* text;
    std::vector<int> words;  // the expected record, empty when an error is expected
    int error = 0;
};

// Compiles each statement of the table and compares it with its expectation.
inline void expect_statements(const std::vector<StatementCase>& cases) {
    for (const StatementCase& c : cases) {
        StatementResult r = compile_statement(c.text);
        EXPECT_EQ(r.error, c.error) << c.text << ": " << r;
        EXPECT_EQ(r.words, c.words) << c.text << ": " << r;
    }
}

}  // namespace tavoc::test
