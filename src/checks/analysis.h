// The analysis that runs beside pass 2: fed one statement at a time, it
// keeps only what the current program needs (the planned end of each axis,
// the open blocks, the state of the temporaries) and a little per program
// (its labels and the variables it writes), so memory stays flat however
// long the source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checks/checks.h"

namespace tavoc::checks {

// Where a prepared line came from in the user's files.
struct Place {
    uint32_t file = 0;  // 0: unknown
    uint32_t line = 0;
    uint64_t offset = 0;  // byte offset of the line in the file
    bool operator==(const Place&) const = default;
};

// One statement as pass 2 compiled it.
struct Statement {
    int keyword = 0;             // token code that began it
    int opcode = 0;              // its record's opcode; 0: it wrote none
    int address = 0;             // its record's index
    const int* words = nullptr;  // the record's words 1..word_count (low 16 bits count)
    int word_count = 0;
    bool failed = false;     // an error refused it
    std::string_view text;   // the prepared line, without its line end
    int start = 0, end = 0;  // byte offsets of the statement in `text`
    int line_number = 0;     // of the prepared line
    Place place;
    std::string_view label;  // a program label's name
};

struct ProgramInfo {
    std::string name;
    int address = 0;
    bool subroutine = false;
    bool plc = false;
};

// What the analysis reads of the user's files: names and lines.
class SourceAccess {
  public:
    virtual ~SourceAccess() = default;
    virtual std::string file_name(uint32_t file) const = 0;
    // The user's line at `place`, without its line end; false when unknown.
    virtual bool user_line(const Place& place, std::string& out) const = 0;
};

class Analysis {
  public:
    Analysis(const Settings& settings, const SourceAccess& source);
    ~Analysis();
    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;

    // The label table pass 1 collected (addresses of programs, subroutine
    // flags), before the first statement.
    void begin(std::vector<ProgramInfo> programs);
    void statement(const Statement& s);
    // The end of the source: the findings that wait for it, then all
    // findings in source order of discovery.
    std::vector<Finding> finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavoc::checks
