// Tables of controller command statements: statement text -> the words of its
// opcode-5 record, or the first error it reports.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/statement_run.h"

namespace tavoc::test {

struct CommandResult {
    int error = 0;           // first error reported, 0 for none
    std::vector<int> words;  // words 1..arg_count when a controller command record was made
};

inline std::ostream& operator<<(std::ostream& os, const CommandResult& r) {
    os << "error " << r.error << ", words {";
    for (size_t i = 0; i < r.words.size(); ++i) os << (i ? ", " : "") << r.words[i];
    return os << "}";
}

inline CommandResult compile_command(const std::string& text) {
    StatementResult s = run_statement(text + "\n");
    CommandResult r;
    if (!s.errors.empty()) {
        r.error = s.errors.front();
    } else if (s.opcode == 5) {
        r.words = s.words;
    }
    return r;
}

struct CommandCase {
    const char* text;
    std::vector<int> words;  // the expected record, empty when an error is expected
    int error = 0;
};

// Compiles each statement of the table and compares it with its expectation.
inline void expect_commands(const std::vector<CommandCase>& cases) {
    for (const CommandCase& c : cases) {
        CommandResult r = compile_command(c.text);
        EXPECT_EQ(r.error, c.error) << c.text << ": " << r;
        EXPECT_EQ(r.words, c.words) << c.text << ": " << r;
    }
}

}  // namespace tavoc::test
