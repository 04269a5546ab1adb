// Move panels of a large program: beyond a few hundred moves, the panels
// after the open ones carry their summary, statement and diagnostics only,
// and the page's script draws the charts and the phase table from the
// timeline's data when the panel is opened (a page of 1,000 moves stays
// small and opens at once).
#pragma once

#include <string>

#include "pipeline/compile.h"
#include "report/axes.h"

namespace tavoc {

// "Move N · file:line · record R · axes 1 (X), 2 (Y) · T ms" (HTML).
std::string move_summary(const RecordInfo& record, int index, const std::string& where,
                         const ReportAxes& axes);

// The panel of move `index`: `where` is "file:line", `diagnostics` the
// rendered list items of its diagnostics (`count` of them); `drawn` false
// when the page's data does not carry the move (it then says so).
std::string lazy_move_panel(const RecordInfo& record, int index, const std::string& where,
                            const std::string& diagnostics, size_t count, bool drawn,
                            const ReportAxes& axes);

}  // namespace tavoc
