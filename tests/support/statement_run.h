// Test support: compiles the first statement of a source text through the
// dispatch table, as one step of the statement loop, and reports the record
// it would write and the errors it reported.
#pragma once

#include <string>
#include <vector>

namespace tavoc::test {

struct StatementResult {
    int opcode = 0;            // 0 when the statement writes no record
    std::vector<int> words;    // words 1.. of the record, low 16 bits
    std::vector<int> errors;   // numbers of the errors reported, in order
};

// Runs the statement in pass `pass` (2: diagnostics on). `options_file` is
// the registry export the statement may read.
StatementResult run_statement(const std::string& source, int pass = 2,
                              const std::string& options_file = "");

}  // namespace tavoc::test
