// The program timeline: each motion program's planned `linear` moves placed
// back to back on one time axis, as a motion engineer reads a program.
//
// The download file says what each statement asks for, not when the
// controller carries it out; that is the firmware's. The timeline therefore
// rests on one stated assumption: through straight-line code, a planned move
// starts when the one before it ends, a `delay` by a number waits its time,
// and every other statement takes no time. Where the record alone cannot
// tell what happens next — a branch, a loop, a wait, a call or return, a
// delay by a variable, a move the controller plans itself (`axmove`,
// `linear_move`, `circle`, gearing …) or a `linear` record that cannot be
// read — the straight segment ends and the timeline shows a labelled gap
// that takes no time on the axis and is never drawn as motion.
#pragma once

#include <string>
#include <vector>

#include "checks/profile.h"
#include "pipeline/compile.h"
#include "report/axes.h"

namespace tavoc {

struct TimelineEntry {
    enum class Kind { move, delay, gap };
    Kind kind = Kind::gap;
    double start_ms = 0, end_ms = 0;     // program time; a gap has start = end
    const RecordInfo* record = nullptr;  // the first record of the entry
    // Move: its number among the page's linear moves (1..), its axes and
    // their profiles (times from the start of the move).
    int move = 0;
    std::vector<int> axes;
    std::vector<Profile> profiles;
    // Delay and gap: what it is, in words ("while: a loop", "delay 500 ms").
    std::vector<std::string> labels;
    // The checks' findings on the entry's record, as their messages.
    std::vector<std::string> findings;
};

struct ProgramTimeline {
    std::string name;
    bool subroutine = false;
    int address = 0;  // record of the first statement
    std::vector<TimelineEntry> entries;
    double total_ms = 0;
    std::vector<int> axes;  // axes the moves name, in the order first named
    int moves = 0;
};

// One timeline per motion program and subroutine, in address order (the PLC
// program has none). Records outside every program are left out.
std::vector<ProgramTimeline> build_timelines(const CompileResult& result);

// Position, velocity, acceleration and jerk of one axis at program time
// `t_ms`; false when no move of the timeline drives the axis then.
bool timeline_state(const ProgramTimeline& timeline, int axis, double t_ms, ProfilePoint& out);

// The page section "Program timeline" (HTML): per program and axis the
// stacked charts, the list of its moves, delays and gaps, and the data block
// the page's script reads; the axes named and in user units as `axes` gives
// them.
std::string render_timelines(const std::vector<ProgramTimeline>& timelines, const ReportAxes& axes);

// Per move number 1..moves: true when the data block of the page carries
// the move's phases (it carries at most kDataMoves moves a program).
inline constexpr int kDataMoves = 5000;
std::vector<bool> timeline_data_moves(const std::vector<ProgramTimeline>& timelines, size_t moves);

// The script of the timeline and path views (hover values, zoom, keyboard);
// the views are complete without it.
const char* timeline_script();

}  // namespace tavoc
