// The report's model as data for other tools: the sampled profiles of the
// program timelines as CSV (one row per axis and servo sample).
#pragma once

#include <string>
#include <vector>

#include "report/timeline.h"

namespace tavoc {

// Header and rows: program, move, record, file, line, axis, program time
// (ms), time in the move (ms), position (counts), velocity (counts/s),
// acceleration (counts/s²), jerk (counts/s³), then the axis's name and
// user unit of the project file and the four values in that unit (empty
// where `axes` gives none); every `every`-th servo sample (1: each) of
// every planned move's axis block, its last sample included. Texts are
// quoted where they hold a comma, a quote or a line break.
std::string profiles_csv(const std::vector<ProgramTimeline>& timelines, const ReportAxes& axes,
                         int every = 1);

}  // namespace tavoc
