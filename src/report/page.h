// The pieces the sections of the report page are written with: the page
// as it is written (user text escaped, table cells), its style sheet, the
// SVG patterns its plots share, the script of its panels, and a diagnostic
// as a list item.
#pragma once

#include <string>

#include "pipeline/compile.h"
#include "report/report.h"

namespace tavoc {

class Page {
  public:
    std::string out;
    Page& operator<<(const std::string& s) {
        out += s;
        return *this;
    }
    Page& operator<<(const char* s) {
        out += s;
        return *this;
    }
    // Escaped user text.
    Page& text(const std::string& s) {
        out += html_escape(s);
        return *this;
    }
    // A table cell of HTML `content`, right-aligned when `numeric`.
    void cell(const std::string& content, bool numeric = false) {
        out += numeric ? "<td class=\"n\">" : "<td>";
        out += content;
        out += "</td>";
    }
};

// The style sheet (screen and print).
const char* page_style();

// Patterns shared by every plot of the page (hatched jerk phases, the
// program map's fills).
const char* page_defs();

// "open all" / "close all" buttons for the move panels, and every panel
// opened for printing; the page does not need it.
const char* panels_script();

// "error", "warning", "fatal", "note".
const char* severity_name(Severity s);

// A diagnostic as an <li>: severity and number, where (with `with_where`),
// message, rule, the planner's warning in words, notes, the source line
// with the columns marked.
void diagnostic_item(Page& p, const Diagnostic& d, bool with_where);

}  // namespace tavoc
