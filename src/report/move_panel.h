// The panel of one `linear` move: per axis the requested and planned values
// beside the record's words, the charts of position, velocity and
// acceleration with the jerk phases marked, and the table of the phases;
// the move's diagnostics and, for a desynchronised move, where each axis
// ends. Axes named and values in user units as `axes` gives them.
#pragma once

#include <vector>

#include "pipeline/compile.h"
#include "report/axes.h"
#include "report/page.h"

namespace tavoc {

// `index`: the move's number on the page (its panel is "move-INDEX");
// `open`: the panel starts open; `desync`: the axis-desync finding of the
// move, or null.
void move_panel(Page& p, const RecordInfo& rec, int index, bool open,
                const std::vector<const Diagnostic*>& diags, const checks::Finding* desync,
                const ReportAxes& axes);

}  // namespace tavoc
