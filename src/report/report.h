// The compile report: one self-contained HTML page (inline CSS and SVG, no
// network, readable without script and in print) that shows a compilation:
// its diagnostics, the program map of the download file, the planned
// profile of every `linear` move, and the other motion statements with
// their values in user units and as the controller receives them.
//
// The page is well-formed XML as well as HTML, so that `xmllint --noout`
// checks its nesting and escaping; every text that comes from the user's
// files is escaped, and bytes that are not UTF-8 are shown in the DOS code
// page of the compiler's notes (µ, ²) or as U+FFFD.
#pragma once

#include <string>

#include "pipeline/compile.h"

namespace tavoc {

struct ReportOptions {
    // Heading of the page; empty: "Compile report" and the source's name.
    std::string title;
    std::string source;  // the source as the user named it
    bool turbo = false;
    // The build wrote the download file (named in the result) when it
    // compiled without errors; a report of its own writes none.
    bool download_written = false;
    // The move panels up to this many are open; when there are more, every
    // panel from this one on starts collapsed (a `<details>` element).
    int open_panels = 30;
    // With more moves than this, the collapsed panels are drawn by the
    // page's script when opened (see lazy_panel.h), not up front.
    int drawn_panels = 300;
    // A small inline script adds "open all" / "close all" buttons and opens
    // every panel for printing; the page is complete without it.
    bool script = true;
    // The project file of the source (null: none): its axis names, user
    // units and travel limits label the panels, charts and the path view.
    const tavo::Project* project = nullptr;
};

// The page. Uses `result.records` (a compilation with collect_records) for
// the program map and the moves; without records it says so and shows the
// summary and the diagnostics only.
std::string render_report(const CompileResult& result, const ReportOptions& options);

// Text as HTML character data or attribute value: & < > " ' escaped,
// invalid UTF-8 mapped as above, control characters other than tab and line
// feed dropped.
std::string html_escape(const std::string& text);

}  // namespace tavoc
