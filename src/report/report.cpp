/*
 * Turns a CompileResult into the text of one HTML page, appended piece by piece to a single Page
 * whose string is handed back at the end. render_report() first sorts the records into linear
 * moves and other motion statements and indexes diagnostics and findings by record address, then
 * writes the sections in the order of the navigation bar. The lists it builds hold pointers into
 * the result and into its local diagnostics, so both must stay unchanged until the page is done.
 * Linear moves are numbered from 1 in record order, the same count that build_timelines() makes,
 * and that number ties panels, timelines and script data together.
 */
#include "report/report.h"

#include <algorithm>
#include <map>

#include "base/charset.h"
#include "lang/statements.h"
#include "pipeline/findings.h"
#include "report/axes.h"
#include "report/lazy_panel.h"
#include "report/move_panel.h"
#include "report/numbers.h"
#include "report/page.h"
#include "report/records.h"
#include "report/timeline.h"

namespace tavoc {

using namespace numbers;

namespace {

// The sections of the page: the summary with the diagnostics, the program
// map, the other motion statements (the timeline and the move panels have
// files of their own).

constexpr size_t kOpenDiagnostics = 50;

// The two counts come from render_report(), which takes them from the collected records, so both
// rows read 0 when the compilation kept no records.
void summary(Page& p, const CompileResult& r, const std::vector<Diagnostic>& diagnostics,
             const ReportOptions& o, size_t moves, size_t other) {
    // The first condition that holds names the outcome, so the order ranks them: a run that
    // stopped early with 3 errors reads "stopped before the end", and warnings are mentioned only
    // when there are no errors.
    std::string outcome = r.failed          ? "could not start"
                          : !r.finished     ? "stopped before the end"
                          : r.error_count   ? "errors"
                          : r.warning_count ? "compiled with warnings"
                                            : "compiled";
    p << "<section id=\"summary\"><h2>Summary</h2><table>";
    // The value is written as markup, not as plain text: callers wrap it in code tags themselves
    // and must pass any text from the user through html_escape() first.
    auto row = [&](const char* name, const std::string& value, bool numeric = false) {
        p << "<tr><th>" << name << "</th>";
        p.cell(value, numeric);
        p << "</tr>";
    };
    if (!o.source.empty()) row("Source", "<code>" + html_escape(o.source) + "</code>");
    row("Outcome", outcome);
    row("Errors", int_str(r.error_count), true);
    row("Warnings", int_str(r.warning_count), true);
    row("Instructions", int_str(r.instructions), true);
    row("Program size", int_str(r.program_size) + " words", true);
    // A compilation with errors writes no download file: there is no file
    // to name and no checksum that a controller would ever see.
    const bool good = !r.failed && r.finished && r.error_count == 0;
    if (good) row("Checksum", "<code>" + hex32(r.checksum) + "</code>", true);
    row("Turbo", o.turbo ? "yes" : "no");
    // The path alone is not enough to name a file: a report that is not part of a build leaves
    // download_written false, and then the row is left out even if the result carries a path.
    if (good && o.download_written && !r.download_path.empty())
        row("Download file", "<code>" + html_escape(r.download_path) + "</code>");
    row("Linear moves", int_str(static_cast<long long>(moves)), true);
    row("Other motion statements", int_str(static_cast<long long>(other)), true);
    p << "</table>\n";
    if (diagnostics.empty()) {
        p << "<p>No errors or warnings.</p>";
    } else {
        // A long list starts collapsed, like the move panels.
        const bool fold = diagnostics.size() > kOpenDiagnostics;
        // The same flag picks the opening and the closing tags here and after the list, so the
        // three tests must agree or the elements no longer nest. With the limit of 50, a list of
        // 50 entries stands open under a heading and one of 51 is folded.
        p << (fold ? "<details><summary>" : "<h3>") << "Errors and warnings ("
          << int_str(static_cast<long long>(diagnostics.size())) << ")"
          << (fold ? "</summary>" : "</h3>") << "<ol class=\"diagnostics\">\n";
        for (const Diagnostic& d : diagnostics) diagnostic_item(p, d, true);
        p << "</ol>" << (fold ? "</details>" : "");
    }
    p << "</section>\n";
}

// Draws the segments of program_map() twice, first as a strip to scale and then as a table. Both
// walk the same vector in the same order, which is what lets a number under the strip point to a
// row of the table.
void map_section(Page& p, const CompileResult& r) {
    p << "<section id=\"map\"><h2>Program map</h2>\n";
    if (r.records.empty()) {
        p << "<p>The records of this compilation were not collected; no map.</p></section>\n";
        return;
    }
    std::vector<MapSegment> segs = program_map(r);
    long long total = 0;
    for (const MapSegment& s : segs) total += s.words;
    const double width = 1000, left = 0;
    p << "<svg class=\"map\" viewBox=\"0 0 1000 64\" width=\"1000\" height=\"64\" role=\"img\" "
         "aria-label=\"layout of the download file\">";
    double x = left;
    int index = 0;
    for (const MapSegment& s : segs) {
        ++index;
        // Widths share out the 1000 units of the view box by word count: 3000 words of 20000 give
        // 1000 × 3000 / 20000 = 150. The test on total keeps an empty file from dividing by zero.
        double w =
            total > 0 ? width * static_cast<double>(s.words) / static_cast<double>(total) : 0;
        // A small segment would vanish at scale, 10 words of 20000 being only 0.5 wide, so
        // anything that holds words is drawn at least 1 wide. A segment of no words keeps width 0.
        if (s.words > 0 && w < 1) w = 1;
        // The url(#...) fills refer to patterns by id, which have to be defined in the same page.
        // A css value not listed here falls through to the hatch, which the legend gives to motion
        // programs together with the plain #9bc.
        std::string fill = s.css == "hdr"    ? "#999"
                           : s.css == "init" ? "#333"
                           : s.css == "plc"  ? "url(#dots)"
                           : s.css == "sub"  ? "url(#cross)"
                           : s.css == "mp2"  ? "#9bc"
                           : s.css == "out"  ? "#fff"
                                             : "url(#hatch)";
        p << "<rect class=\"seg\" x=\"" << num(x, 2) << "\" y=\"6\" width=\"" << num(w, 2)
          << "\" height=\"32\" fill=\"" << fill << "\"><title>";
        p.text(int_str(index) + " " + s.name + ": " + int_str(s.words) + " words");
        p << "</title></rect>";
        // Narrower segments get no number below the strip, since neighbouring numbers would run
        // into each other; their title still carries the number, name and size.
        if (w >= 16)
            p << "<text x=\"" << num(x + w / 2, 1) << "\" y=\"54\" text-anchor=\"middle\">"
              << int_str(index) << "</text>";
        x += w;
    }
    p << "<rect class=\"frame\" x=\"0\" y=\"6\" width=\"1000\" height=\"32\"/></svg>\n";
    p << "<p class=\"legend\">The download file from its start (left) to its end, "
      << int_str(total)
      << " words; the numbers are those of the table. "
         "<span class=\"swatch\" style=\"background:#999\"></span>header "
         "<span class=\"swatch\" style=\"background:#333\"></span>initial record "
         "<svg width=\"26\" height=\"12\" style=\"display:inline;vertical-align:middle\"><rect "
         "width=\"26\" height=\"12\" fill=\"url(#dots)\" stroke=\"#555\"/></svg> PLC program "
         "<svg width=\"26\" height=\"12\" style=\"display:inline;vertical-align:middle\"><rect "
         "width=\"26\" height=\"12\" fill=\"url(#hatch)\" stroke=\"#555\"/></svg>"
         "<span class=\"swatch\" style=\"background:#9bc\"></span>motion programs (alternating) "
         "<svg width=\"26\" height=\"12\" style=\"display:inline;vertical-align:middle\"><rect "
         "width=\"26\" height=\"12\" fill=\"url(#cross)\" stroke=\"#555\"/></svg> "
         "subroutines</p>\n";
    p << "<table class=\"programs\"><tr><th>#</th><th>Name</th><th>Kind</th><th>Address</th>"
         "<th>Records</th><th>Size (words)</th></tr>\n";
    // Counting starts again so that row n of the table is segment n of the strip.
    index = 0;
    for (const MapSegment& s : segs) {
        ++index;
        p << "<tr>";
        p.cell(int_str(index), true);
        p.cell("<code>" + html_escape(s.name) + "</code>");
        p.cell(s.kind);
        // A negative address marks the header, which is not a record, so it shows a dash for the
        // address and for the record count but still has a size in words.
        p.cell(s.address < 0 ? "—" : int_str(s.address), true);
        p.cell(s.address < 0 ? "—" : int_str(s.records), true);
        p.cell(int_str(s.words), true);
        p << "</tr>\n";
    }
    p << "</table></section>\n";
}

// Expects records that render_report() has already picked: words must not be empty and
// motion_layout() must know the first word, because both are used below without another test.
void motion_section(Page& p, const std::vector<const RecordInfo*>& recs, const ReportAxes& axes) {
    p << "<section id=\"motion\"><h2>Other motion statements</h2>\n";
    if (recs.empty()) {
        p << "<p>None.</p></section>\n";
        return;
    }
    // As an example of the scales named here, 5000 counts/s is 1 count per 200 µs sample and so
    // 65536 in the controller's terms, and a gear ratio of 2 becomes 256.
    p << "<p class=\"legend\">Velocities in counts/s (the controller's counts per 200 µs sample × "
         "65536), accelerations in counts/s² (the controller's counts per sample² × 32768), times "
         "in ms (the controller's samples), gear ratios as written (the controller's × 128).</p>"
         "<table class=\"motion\"><tr><th>Record</th><th>Statement</th><th>Where</th>"
         "<th>Values</th><th>As the controller receives them</th></tr>\n";
    for (const RecordInfo* r : recs) {
        const MotionLayout* l = motion_layout(r->words[0]);
        std::string user, ctrl;
        // One call fills both strings from the same words, so the two value columns of a row
        // describe the same values in the same order.
        motion_values(*r, *l, axes, user, ctrl);
        p << "<tr>";
        p.cell(int_str(r->address), true);
        p.cell("<code>" + html_escape(lang::command_name(r->words[0])) + "</code>");
        p.cell("<code>" + html_escape(source_place(r->file, r->line)) + "</code>");
        // The values and the statement are escaped separately and joined afterwards; escaping the
        // joined string would turn the line break and the code tags into visible text.
        p.cell(html_escape(user) + "<br/><code>" + html_escape(r->statement) + "</code>");
        p.cell("<code>" + html_escape(ctrl) + "</code>");
        p << "</tr>\n";
    }
    p << "</table></section>\n";
}

}  // namespace

// Walks the text by whole characters: ASCII is escaped or filtered byte by byte, a valid longer
// UTF-8 sequence is copied as a unit, and a byte that starts no valid sequence is translated on
// its own. The index moves forward in each branch, so broken input cannot stall the loop. Escaping
// is not idempotent: a second pass would turn "&lt;" into "&amp;lt;", so it must be applied
// exactly once.
std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&#39;";
                    break;
                default:
                    // Of the characters below 0x20 only tab and line feed pass, so a carriage
                    // return is dropped and CR LF line ends become plain LF.
                    if (c >= 0x20 || c == '\t' || c == '\n') out += static_cast<char>(c);
                    // DEL (0x7F) passes the test above and has just been appended, so it is taken
                    // off again. The pop is valid only directly after that append.
                    if (c == 0x7F) out.pop_back();
            }
            ++i;
            continue;
        }
        // A length of 0 means that no valid sequence starts here. For a valid one the C1 test
        // looks at the two bytes: C2 85 is dropped, while C2 B2, the ² sign, is kept.
        size_t n = utf8_sequence_length(text, i);
        if (n > 0) {
            // C1 controls (U+0080..U+009F) are not allowed in HTML text.
            if (!(n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0))
                out.append(text, i, n);
            i += n;
        } else {
            // Only this one byte is consumed, so a valid character right after a stray byte is
            // still read correctly.
            out += controller_char_utf8(c);
            ++i;
        }
    }
    return out;
}

// Works without records too: both lists then stay empty, the timeline section is not written, and
// the map and the two motion sections say that there is nothing to show.
std::string render_report(const CompileResult& r, const ReportOptions& o) {
    std::vector<const RecordInfo*> moves, other;
    // The test for linear moves comes first, so a record lands in at most one list. The test for
    // words must stand before words[0] is read, and the non-null layout is what motion_section()
    // later relies on.
    for (const RecordInfo& rec : r.records) {
        if (is_linear_record(rec))
            moves.push_back(&rec);
        else if (rec.opcode == lang::kCommandOpcode && !rec.words.empty() &&
                 motion_layout(rec.words[0]))
            other.push_back(&rec);
    }
    // The checks' findings stand beside the compiler's messages, each also
    // on its move's panel.
    const std::vector<Diagnostic> diagnostics = diagnostics_and_findings(r);
    // The lists hold pointers to elements of the diagnostics vector, which is const and lives
    // until the function returns. Diagnostics without a positive record number appear in the
    // summary alone.
    std::map<int, std::vector<const Diagnostic*>> by_record;
    for (const Diagnostic& d : diagnostics)
        if (d.record > 0) by_record[d.record].push_back(&d);
    // emplace() does not overwrite, so when several findings with axis end times name the same
    // record, the first one is the one its panel gets. Findings without axis end times are passed
    // over here.
    std::map<int, const checks::Finding*> desync_of;
    for (const checks::Finding& f : r.findings)
        if (f.record > 0 && !f.axis_end_ms.empty()) desync_of.emplace(f.record, &f);

    const ReportAxes axes(o.project);
    // A title given in the options wins; otherwise the page is headed "Compile report", followed
    // by a colon and the source when one is named.
    const std::string title =
        o.title.empty() ? "Compile report" + (o.source.empty() ? "" : ": " + o.source) : o.title;
    Page p;
    p << "<!DOCTYPE html>\n<html lang=\"en\" xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
         "<meta charset=\"utf-8\"/><meta name=\"viewport\" content=\"width=device-width\"/><title>";
    p.text(title);
    p << "</title><style>" << page_style() << "</style></head>\n<body>" << page_defs() << "\n<h1>";
    p.text(title);
    p << "</h1>\n<nav><a href=\"#summary\">Summary</a><a href=\"#map\">Program map</a>"
         "<a href=\"#timeline\">Program timeline</a>"
         "<a href=\"#moves\">Linear moves</a><a href=\"#motion\">Other motion statements</a>"
         "</nav>\n";
    summary(p, r, diagnostics, o, moves.size(), other.size());
    map_section(p, r);
    // The timelines keep pointers to the records of r. They are built even when the section is not
    // written, since the move panels and the choice of scripts below also depend on them.
    const std::vector<ProgramTimeline> timelines = build_timelines(r);
    if (!r.records.empty()) p << render_timelines(timelines, axes);

    p << "<section id=\"moves\"><h2>Linear moves</h2>\n";
    if (moves.empty()) {
        p << "<p>None.</p>";
    } else {
        p << "<p class=\"legend\">Each axis as planned: position (counts), velocity (counts/s) and "
             "acceleration (counts/s²) against time (ms) from the start of the move. "
             "<svg width=\"26\" height=\"12\" style=\"display:inline;vertical-align:middle\"><rect "
             "width=\"26\" height=\"12\" fill=\"url(#hatch)\" stroke=\"#555\"/></svg> hatched, "
             "labelled “jerk ↑” / “jerk ↓” (J when narrow): the jerk phases, where the "
             "acceleration changes; plain, labelled “const. acc.” (A) or “const. vel.” (V): the "
             "steady phase. The start is implied by the record, which does not carry it.";
        // With the default limits of 30 and 300, 20 moves get no note, 100 moves get the second
        // one, and 301 get the first. With the script turned off, 301 moves fall to the second
        // note, because nothing could draw the charts later.
        if (static_cast<int>(moves.size()) > o.drawn_panels && o.script)
            p << " With more than " << int_str(o.drawn_panels)
              << " moves every panel starts collapsed and its charts are drawn when it is "
                 "opened (the JSON export holds every decoded block).";
        else if (static_cast<int>(moves.size()) > o.open_panels)
            p << " Moves after the first " << int_str(o.open_panels) << " are collapsed.";
        p << "</p>\n<div id=\"controls\"></div>\n";
    }
    int index = 0;
    // An empty list that outlives the loop, so that diags can refer to it for a move without
    // diagnostics instead of copying a vector each time.
    static const std::vector<const Diagnostic*> kNone;
    // Indexed by move number, which starts at 1, not by position in moves. This holds only while
    // build_timelines() and the loop below count the same records, those that is_linear_record()
    // accepts, in the same order.
    const std::vector<bool> in_data = timeline_data_moves(timelines, moves.size());
    // The same condition as for the first note in the legend above; if one changes, the other has
    // to follow or the text no longer describes the panels.
    const bool lazy = static_cast<int>(moves.size()) > o.drawn_panels && o.script;
    std::string rest;
    long long rest_count = 0;
    for (const RecordInfo* rec : moves) {
        ++index;
        auto it = by_record.find(rec->address);
        const std::vector<const Diagnostic*>& diags = it == by_record.end() ? kNone : it->second;
        // A move with a diagnostic keeps a panel even when the data block does not carry its
        // phases, so a message is not lost among the one-line entries.
        if (lazy && !in_data[index] && diags.empty()) {
            // Beyond the moves the page carries: one line each, no panel.
            rest += move_summary(*rec, index, source_place(rec->file, rec->line), axes) + "\n";
            ++rest_count;
            continue;
        }
        // A large program's panels are all drawn when opened: drawing even
        // the first ones up front was most of the page's loading time.
        if (lazy) {
            // A Page of its own collects the diagnostics as a string, because lazy_move_panel()
            // takes them as finished markup to place inside the panel.
            Page items;
            for (const Diagnostic* d : diags) diagnostic_item(items, *d, false);
            p << lazy_move_panel(*rec, index, source_place(rec->file, rec->line), items.out,
                                 diags.size(), in_data[index], axes);
            continue;
        }
        auto desync = desync_of.find(rec->address);
        // Panels 1 to open_panels start open. The last pointer but one is null when no finding
        // recorded differing axis ends for this record.
        move_panel(p, *rec, index, index <= o.open_panels, diags,
                   desync == desync_of.end() ? nullptr : desync->second, axes);
    }
    // The one-line entries are gathered during the loop and written after it, so they follow the
    // panels in one block instead of standing between them.
    if (rest_count)
        p << "<details class=\"rest\"><summary>" << int_str(rest_count)
          << " more moves, one line each (the JSON export holds their blocks)</summary><pre>"
          << rest << "</pre></details>\n";
    p << "</section>\n";
    motion_section(p, other, axes);
    p << "<footer><p class=\"legend\">Controller units: times in samples of 200 µs (5 per ms), "
         "positions in counts, velocities in counts per sample × 65536, the planned "
         "acceleration A in counts per sample² × 2<sup>30</sup>, the jerk J in counts per "
         "sample³ × 2<sup>32</sup>.</p></footer>\n";
    // The page has to be valid XML as well as HTML: the CDATA section lets the script use < and &
    // unescaped, and the leading slashes make its markers plain comments to the script engine. The
    // scripts stand at the end of the body, so the elements they look up already exist when they
    // run.
    if (o.script && !moves.empty())
        p << "<script>//<![CDATA[" << panels_script() << "//]]></script>\n";
    if (o.script && !timelines.empty())
        p << "<script>//<![CDATA[" << timeline_script() << "//]]></script>\n";
    p << "</body></html>\n";
    // Returning a member of a local object would copy it, and the page can be large, so the string
    // is moved out.
    return std::move(p.out);
}

}  // namespace tavoc
