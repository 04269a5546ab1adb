// The record model of the report: what the compilation's records say, read
// from their words and the statement table, before any of it is drawn —
// where a record comes from, which records are `linear` moves, the program
// map of the download file, the layouts of the other motion statements and
// their values in user and controller units, and what each warning of the
// planner did.
#pragma once

#include <string>
#include <vector>

#include "pipeline/compile.h"
#include "report/axes.h"

namespace tavoc {

// "file:line" ("?" for an unknown file; "" when neither is known).
std::string source_place(const std::string& file, int line);

// A `linear` record, whose profile the record carries.
bool is_linear_record(const RecordInfo& record);

// What a warning of the planner did, in plain words ("" for the others).
const char* planner_warning_words(int number);

// One part of the download file, in file order: the header, the initial
// record, the records before the first label, each program.
struct MapSegment {
    std::string name, kind, css;
    int address = -1;  // -1: the header
    long long words = 0;
    long long records = 0;
};

std::vector<MapSegment> program_map(const CompileResult& result);

// The other motion statements' records: what their words hold.
enum class MotionKind { acc, pos, vel, time, ratio };

struct MotionLayout {
    int code;
    std::vector<const char*> head;  // names of the words after word 1, before the values
    size_t flags;                   // index of the variable flags word in the record's words
    std::vector<MotionKind> cycle;  // the values of one axis (or slave)
    bool slaves;                    // count the cycles by the slave mask (word 3), else word 2
    bool once;                      // one cycle whatever the mask
    unsigned bits;                  // the mask bits that select the cycles
    bool by_axis;                   // each set bit of the mask is an axis (bit 0: axis 1)
};

// The layout of the motion statement of command code `code` whose values
// are motion quantities, as the statement table gives it; null for other
// commands and for `linear`, which has a section of its own.
const MotionLayout* motion_layout(int code);

// A command code (word 1 of a controller command record) of a motion
// statement whose motion the controller plans or carries out itself (axis
// moves, `linear_move`, `circle`, gearing); false for `linear`, whose
// profile the record carries, and for every other command.
bool is_motion_command(int command_code);

// The values of a motion record: in user units (`user`) and as the
// controller receives them (`ctrl`), one entry per value, each under the
// axis `axes` names. Stops, saying so, where the record ends early.
void motion_values(const RecordInfo& rec, const MotionLayout& l, const ReportAxes& axes,
                   std::string& user, std::string& ctrl);

}  // namespace tavoc
