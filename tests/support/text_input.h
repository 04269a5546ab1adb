// Test support: a compile context whose compile input is a string, for
// driving the tokenizer, the argument readers, conditions and single
// statements without files or a whole run; the log and the listing stay
// in memory. On top of it, tables of statements with the record each
// writes and the errors each reports.
#pragma once

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "compile/pass_context.h"
#include "core/context.h"

namespace tavoc::test {

class TextInput {
  public:
    // With `pass2` the context reports diagnostics, as pass 2 does; without
    // it, it is silent, as pass 1 is. The initial record is counted, as at
    // the start of a pass.
    explicit TextInput(const std::string& text, bool pass2 = false);
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    PassContext& ctx() { return *ctx_; }
    // Reads the next token and returns its code.
    int token();
    // Compiles the next statement as one step of the statement loop does:
    // reads its keyword and runs the dispatch table's handler; a word
    // without one is error 1 in pass 2.
    void statement();
    // Words 1..arg_count of the current instruction.
    std::vector<int> words() const;
    // Numbers of the errors (or warnings) reported so far, in order.
    std::vector<int> errors(bool warnings = false);
    std::string log();
    std::string listing();

  private:
    std::unique_ptr<PassContext> ctx_;
    std::string text_;
    char* log_buf_ = nullptr;
    size_t log_size_ = 0;
    char* list_buf_ = nullptr;
    size_t list_size_ = 0;
};

// Numbers of the errors (or warnings) that a log or listing reports, in the
// order of their " ***ERROR: text." (" ***WARNING: text.") lines.
std::vector<int> reported(const std::string& text, bool warnings = false);

struct StatementResult {
    int opcode = 0;           // 0 when the statement writes no record
    std::vector<int> words;   // words 1.. of the record, low 16 bits
    std::vector<int> errors;  // numbers of the errors reported, in order
};

// The record the statement just compiled writes and the errors reported.
StatementResult result_of(TextInput& in);

// Compiles the first statement of a source text in pass `pass` (2:
// diagnostics on). `options_file` is the registry export the statement may
// read.
StatementResult run_statement(const std::string& source, int pass = 2,
                              const std::string& options_file = "");

// A statement, the record it writes (opcode 0: none) and the errors it
// reports, in pass 2 and, with `turbo`, in turbo mode.
struct StatementCase {
    std::string source;
    int opcode;
    std::vector<int> words;
    std::vector<int> errors;
    bool turbo = false;
};

// Runs every case and checks record and errors.
void expect_statements(const std::vector<StatementCase>& cases,
                       const std::string& options_file = "");

// Controller command statements (opcode 5): the statement's words, or the
// first error it reports.
struct CommandResult {
    int error = 0;           // first error reported, 0 for none
    std::vector<int> words;  // words 1..arg_count when a controller command record was made
};
std::ostream& operator<<(std::ostream& os, const CommandResult& r);
CommandResult compile_command(const std::string& text);

struct CommandCase {
    const char* text;
    std::vector<int> words;  // the expected record, empty when an error is expected
    int error = 0;
};

// Compiles each statement of the table and compares it with its expectation.
void expect_commands(const std::vector<CommandCase>& cases);

}  // namespace tavoc::test
