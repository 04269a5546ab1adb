// A client that follows the compilation statement by statement (the checks).
//
// Pass 2 tells the observer of every statement it has compiled, in source
// order: also of those that write no record (program labels) and of those
// an error refused, so that the observer sees the program's structure as the
// controller will run it. The observer reads what it needs from the context
// at that moment (the current instruction, the lexer's line and origin);
// nothing is kept for it, so memory stays flat however long the source.
#pragma once

namespace tavoc {

struct PassContext;

struct StatementEvent {
    int keyword = 0;      // token code that began the statement
    int start = 0;        // byte offset of that token in the lexer's line text
    int line_number = 0;  // prepared line the statement began on
    int address = 0;      // its record's index (instruction_counter before it)
    bool wrote = false;   // it wrote a record: the context's current instruction
    bool failed = false;  // an error refused it
};

class StatementObserver {
  public:
    virtual ~StatementObserver() = default;
    virtual void statement(const PassContext& ctx, const StatementEvent& event) = 0;
};

}  // namespace tavoc
