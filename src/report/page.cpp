/*
 * Holds the fixed parts of a report page (style sheet, panel script and shared SVG patterns) and
 * renders diagnostics as list items. The fixed parts depend on each other through names: the style
 * fills jerk bands with a pattern from the definitions, and the script looks for the panels'
 * class. diagnostic_item writes the severity, place and message, then the notes, and ends with the
 * source line, in which source_line_with_mark highlights the columns concerned.
 */
#include "report/page.h"

#include <algorithm>

#include "report/numbers.h"
#include "report/records.h"

namespace tavoc {

using namespace numbers;

namespace {

// The class names are shared with the code that writes the panels and charts, so a renamed class
// has to change in both. Jerk bands need the hatch pattern of kDefs in the same page.
// content-visibility lets the browser skip panels that are off screen, with an assumed height in
// their place; the print rules switch it off so that every panel is laid out on paper.
const char kStyle[] = R"(
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif;color:#111;margin:0 auto;max-width:1100px;padding:0 16px 40px}
h1{font-size:22px;margin:18px 0 4px}h2{font-size:18px;margin:28px 0 8px;border-bottom:1px solid #999}
h3{font-size:15px;margin:14px 0 6px}h4{font-size:14px;margin:10px 0 4px}
nav a{margin-right:14px}
table{border-collapse:collapse;margin:6px 0}th,td{border:1px solid #bbb;padding:2px 7px;text-align:left;vertical-align:top}
th{background:#eee}td.n{text-align:right;font-variant-numeric:tabular-nums}
code,pre{font:12.5px ui-monospace,Menlo,Consolas,monospace}pre{margin:2px 0;white-space:pre-wrap}
mark{background:#fd6;text-decoration:underline wavy #c00}
.error{color:#a00}.warning{color:#850}.fatal{color:#a00;font-weight:bold}
.note{color:#444}
details.move{border:1px solid #999;border-radius:4px;margin:8px 0;padding:0 10px}
details.move>summary{cursor:pointer;padding:6px 0;font-weight:600}
details.move[open]>summary{border-bottom:1px solid #ccc;margin-bottom:6px}
.axis{margin:6px 0 14px}
svg{display:block;max-width:100%;height:auto}
svg text{font:11px system-ui,sans-serif;fill:#111}
svg .grid{stroke:#ddd;stroke-width:1}svg .frame{fill:none;stroke:#555}
svg .series{fill:none;stroke:#05a;stroke-width:2}
svg .zero{stroke:#888;stroke-dasharray:3 3}
svg .jerk{fill:url(#hatch)}svg .steady{fill:none}
svg .seg{stroke:#fff;stroke-width:1}
.legend{font-size:12px;color:#333}
.swatch{display:inline-block;width:26px;height:12px;border:1px solid #555;vertical-align:middle;margin:0 4px}
#controls button{margin-right:8px}
.assumption{background:#f6f3e8;border-left:4px solid #b8923a;padding:6px 10px}
figure.tl-axis{margin:6px 0}figure.tl-axis figcaption{font-weight:600}
svg .tl-series{fill:none;stroke:#05a;stroke-width:1.6;vector-effect:non-scaling-stroke}
details.lazy svg .series{vector-effect:non-scaling-stroke}
svg .tl-data .zero{vector-effect:non-scaling-stroke}
svg .tl-delay{fill:#e4e4e4}svg .unit{fill:#555;font-size:10px}
svg .tl-gap line{stroke:#c00;stroke-width:1.5;stroke-dasharray:4 3}svg .tl-gap text{fill:#c00;font-weight:600}
svg .tl-cursor{stroke:#111;stroke-width:1}
svg .tl-move line{stroke:#05a;stroke-opacity:0.35}svg .tl-move text{fill:#05a;font-size:10px}
svg .tl-move.flagged text{fill:#b35900;font-weight:700}svg .tl-move.flagged line{stroke:#b35900;stroke-opacity:0.8}
.tl-views:focus{outline:2px solid #05a}.tl-tools button{margin-right:6px}
.tl-readout table{font-variant-numeric:tabular-nums}
tr.tl-break td{background:#fbeaea}tr.tl-wait td{background:#eee}
figure.path{margin:10px 0}figure.path figcaption{font-weight:600}
svg .path-samples{fill:none;stroke:#05a;stroke-width:1.6;vector-effect:non-scaling-stroke}
svg .path-held{fill:none;stroke:#05a;stroke-width:1.6;stroke-dasharray:5 4;vector-effect:non-scaling-stroke}
svg .path-segment{stroke:#888;stroke-width:1;vector-effect:non-scaling-stroke}
svg .path-band{stroke:#b8923a;stroke-opacity:0.25;stroke-linecap:butt}
svg .path-limits line{stroke:#c00;stroke-width:1.5;stroke-dasharray:7 4;vector-effect:non-scaling-stroke}
.path-tools label{font-weight:600}.user{color:#555}
svg .path-stop circle{fill:#fff;stroke:#c00;stroke-width:2}svg .path-stop text{fill:#c00}
details.move,details.rest,div.path-views{content-visibility:auto;contain-intrinsic-size:auto 38px}
div.path-views{contain-intrinsic-size:auto 760px}
@media print{details.move,details.rest,div.path-views{content-visibility:visible}.tl-tools,.tl-readout,.path-tools{display:none}figure.tl-axis{break-inside:avoid}body{max-width:none}nav,#controls{display:none}details.move{break-inside:avoid}h2{break-after:avoid}}
)";

// Opens every panel for printing and adds the two buttons; the page does not
// need it.
const char kScript[] = R"(
(function(){
  var all=function(open){var d=document.querySelectorAll('details.move');for(var i=0;i!=d.length;i++){d[i].open=open;}};
  var c=document.getElementById('controls');
  if(c){[['open all panels',true],['close all panels',false]].forEach(function(b){
    var e=document.createElement('button');e.type='button';e.textContent=b[0];
    e.addEventListener('click',function(){all(b[1]);});c.appendChild(e);});}
  window.addEventListener('beforeprint',function(){all(true);});
})();
)";

// Patterns shared by every plot of the page; in a rendered (not hidden) SVG
// of size zero, since patterns inside closed panels would not resolve.
const char kDefs[] =
    R"(<svg width="0" height="0" style="position:absolute" aria-hidden="true"><defs>)"
    R"(<pattern id="hatch" width="6" height="6" patternUnits="userSpaceOnUse">)"
    R"(<rect width="6" height="6" fill="#f3ead2"/>)"
    R"(<path d="M-1 1L1 -1M0 6L6 0M5 7L7 5" stroke="#b8923a" stroke-width="1.5"/></pattern>)"
    R"(<pattern id="dots" width="6" height="6" patternUnits="userSpaceOnUse">)"
    R"(<rect width="6" height="6" fill="#dfe9f5"/><circle cx="3" cy="3" r="1.3" fill="#345"/></pattern>)"
    R"(<pattern id="cross" width="6" height="6" patternUnits="userSpaceOnUse">)"
    R"(<rect width="6" height="6" fill="#e7f3e1"/><path d="M0 0L6 6M6 0L0 6" stroke="#464" stroke-width="1"/></pattern>)"
    R"(</defs></svg>)";

}  // namespace

const char* page_style() {
    return kStyle;
}

// Belongs in a page once, since its patterns are found by id.
const char* page_defs() {
    return kDefs;
}

// Runs as soon as it is loaded, so it must come after the element with id "controls"; without that
// element there are no buttons, but printing still opens the panels. They stay open afterwards.
const char* panels_script() {
    return kScript;
}

// The names are also used as CSS classes by diagnostic_item, so changing one loses its colour. The
// switch has no default, which lets a compiler point out a severity that was added but not
// handled; the empty string is for values outside the enumeration.
const char* severity_name(Severity s) {
    switch (s) {
        case Severity::error:
            return "error";
        case Severity::warning:
            return "warning";
        case Severity::fatal:
            return "fatal";
        case Severity::note:
            return "note";
    }
    return "";
}

namespace {

// Columns count from 1 and end_column is the first one after the marked part: 5 and 8 become
// offsets 4 and 7, three characters. They are used as byte offsets into the line.
void source_line_with_mark(Page& p, const Diagnostic& d) {
    const std::string& s = d.source_line;
    if (s.empty()) return;
    // Without a column, from is the end of the line, so nothing is marked and the line is shown
    // whole.
    size_t from = d.column > 0 ? static_cast<size_t>(d.column - 1) : s.size();
    // An end that is not past the column marks a single character.
    size_t to = d.end_column > d.column ? static_cast<size_t>(d.end_column - 1) : from + 1;
    // from has to be limited first: substr throws for a start past the end, and clamp needs its
    // lower bound to be no greater than its upper.
    from = std::min(from, s.size());
    to = std::clamp(to, from, s.size());
    p << "<pre>";
    p.text(s.substr(0, from));
    if (to > from) {
        p << "<mark>";
        p.text(s.substr(from, to - from));
        p << "</mark>";
    } else if (d.column > 0) {
        // The column lies at or past the end of the line, as for something missing there. A
        // non-breaking space gives the mark a visible width; the numeric reference also works in
        // XML, which does not define nbsp.
        p << "<mark>&#160;</mark>";
    }
    p.text(s.substr(to));
    p << "</pre>";
}

}  // namespace

// Message, flag, notes and source are written through p.text, which they need as free text; the
// severity and the planner's words go in as they are.
void diagnostic_item(Page& p, const Diagnostic& d, bool with_where) {
    p << "<li class=\"" << severity_name(d.severity) << "\"><strong>" << severity_name(d.severity);
    // A negative number stands for a diagnostic without one.
    if (d.number >= 0) p << " " << int_str(d.number);
    p << "</strong>";
    std::string w = source_place(d.file, d.line);
    if (with_where && !w.empty()) {
        p << " at <code>";
        // The column is added only when known, giving "file:line:column" or "file:line".
        p.text(w + (d.column > 0 ? ":" + int_str(d.column) : ""));
        p << "</code>";
    }
    p << ": ";
    p.text(d.text);
    if (!d.flag.empty()) {
        p << " <code class=\"rule\">[";
        p.text(d.flag);
        p << "]</code>";
    }
    // Other severities may use the same numbers, so only warnings are looked up. The result is
    // dereferenced at once and must not be null; an empty text adds nothing.
    const char* words = d.severity == Severity::warning ? planner_warning_words(d.number) : "";
    if (*words) p << " <span class=\"note\">" << words << "</span>";
    for (const Note& note : d.notes) {
        // A pre element keeps the line breaks and alignment of the note.
        p << "<pre class=\"note\">";
        p.text(note.text);
        p << "</pre>";
    }
    source_line_with_mark(p, d);
    p << "</li>\n";
}

}  // namespace tavoc
