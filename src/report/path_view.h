// The path view: the planned path of a program's `linear` moves in the plane
// of two axes, sampled at the servo sample, with each move's straight
// segment from start to end, the band of its largest deviation from that
// segment, and the points where one axis reaches the end of its block
// before the other.
#pragma once

#include <string>
#include <vector>

#include "report/timeline.h"

namespace tavoc {

// One move in the plane: the positions of both axes at samples 0, step,
// 2 step, … and at the move's last sample.
struct PathMove {
    int move = 0;         // the page's move number
    double start_ms = 0;  // program time of the move's start
    int samples = 0;      // the longer of the two axes' blocks, in samples
    int step = 1;         // samples between points (1 up to kPathPoints points)
    std::vector<double> x, y;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the straight segment
    double deviation = 0;                   // largest distance of a point from the segment, counts
    // Where the axis whose block is shorter reaches its end (samples), 0
    // when both end together; `first_done` is 0 for the x axis, 1 for y.
    int stop_sample = 0;
    int first_done = -1;
};

// Points of one move at most, and of all the moves of a view (more samples
// are thinned to every step-th); moves of a view at most.
inline constexpr int kPathPoints = 400;
inline constexpr long kPathTotalPoints = 10000;
inline constexpr size_t kPathMoves = 2000;

// The moves of `timeline` that name both axes, in order. After an axis
// reaches the end of its block it is held at its end position until the
// longer one ends (drawn dashed: the record does not say more).
std::vector<PathMove> path_moves(const ProgramTimeline& timeline, int x_axis, int y_axis);

// The view as SVG and a table, for the first two axes of the timeline, and
// for every other pair in a collapsed panel (programs of up to
// kPairsUpToMoves moves), which the page's script turns into a choice of
// the pair; "" when its moves name fewer than two axes. The axes are named,
// scaled to user units and bounded by the travel limits as `axes` gives them.
inline constexpr int kPairsUpToMoves = 300;
std::string render_path_view(const ProgramTimeline& timeline, int view, const ReportAxes& axes);

}  // namespace tavoc
