// Test support: compiles the first statement of a source text through the
// dispatch table, as one step of the statement loop, and reports the record
// it would write and the errors it reported.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tavoc::test {

// The whole content of an open file (read from its start).
std::string file_text(FILE* f);

// Numbers of the errors (or warnings) that a log or listing reports, in the
// order of their " ***ERROR: text." (" ***WARNING: text.") lines.
std::vector<int> reported(const std::string& text, bool warnings = false);

struct StatementResult {
    int opcode = 0;           // 0 when the statement writes no record
    std::vector<int> words;   // words 1.. of the record, low 16 bits
    std::vector<int> errors;  // numbers of the errors reported, in order
};

// Runs the statement in pass `pass` (2: diagnostics on). `options_file` is
// the registry export the statement may read.
StatementResult run_statement(const std::string& source, int pass = 2,
                              const std::string& options_file = "");

// A statement, the record it writes (opcode 0: none) and the errors it
// reports.
struct StatementCase {
    std::string source;
    int opcode;
    std::vector<int> words;
    std::vector<int> errors;
};

// Runs every case in pass 2 and checks record and errors.
void expect_statements(const std::vector<StatementCase>& cases,
                       const std::string& options_file = "");

}  // namespace tavoc::test
