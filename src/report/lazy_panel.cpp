/*
 * Builds the HTML of a move's panel without its charts: lazy_move_panel puts the summary line from
 * move_summary over the statement and diagnostics, then leaves either an empty lazy-body element
 * or a note in place of the charts.
 */
#include "report/lazy_panel.h"

#include <algorithm>
#include <cstdio>

#include "checks/profile.h"
#include "report/report.h"

namespace tavoc {

std::string move_summary(const RecordInfo& rec, int index, const std::string& where,
                         const ReportAxes& axes) {
    LinearRecord lin;
    std::string error;
    decode_linear(rec.words, lin, error);
    double total_ms = 0;
    // Five servo samples make a millisecond, and TS counts twice; the longest axis gives the
    // move's time. TS 50 and TL 100 give 200 samples, 40.0 ms.
    for (const AxisBlock& b : lin.blocks) total_ms = std::max(total_ms, (2.0 * b.ts + b.tl) / 5);
    char ms[32];
    snprintf(ms, sizeof ms, "%.1f", total_ms);
    std::string p = "Move " + std::to_string(index) + " · " + html_escape(where) + " · record " +
                    std::to_string(rec.address) + " · axes ";
    p += html_escape(axes.list(lin.axes));
    return p + " · " + ms + " ms";
}

std::string lazy_move_panel(const RecordInfo& rec, int index, const std::string& where,
                            const std::string& diagnostics, size_t count, bool drawn,
                            const ReportAxes& axes) {
    const std::string n = std::to_string(index);
    std::string p = "<details class=\"move lazy\" id=\"move-" + n + "\" data-move=\"" + n +
                    "\"><summary>" + move_summary(rec, index, where, axes);
    if (count) p += " · " + std::to_string(count) + (count == 1 ? " warning" : " warnings");
    p += "</summary>\n<p><code>" + html_escape(where) + "</code> <code>" +
         html_escape(rec.statement) + "</code></p>\n";
    // The items go in unescaped, so the caller must have rendered them as HTML.
    if (count) p += "<ul class=\"diagnostics\">" + diagnostics + "</ul>\n";
    p += drawn ? "<div class=\"lazy-body\"></div></details>\n"
               : "<p class=\"note\">The page carries the charts of the first moves of a "
                 "program only; the JSON export holds this one.</p></details>\n";
    return p;
}

}  // namespace tavoc
