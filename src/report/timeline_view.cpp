// The page section of the program timelines: per program and axis four
// stacked charts (position, velocity, acceleration, jerk) on the program's
// time, the list of its moves, delays and gaps, and the data the page's
// script reads for the values under the pointer and the zoom.
//
// Each chart's curves sit in an inner SVG whose view box is in data units
// (ms across, the value upwards, negated), so that the script zooms by
// changing the view box alone; strokes keep their width
// (vector-effect: non-scaling-stroke).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/numbers.h"
#include "report/path_view.h"
#include "report/report.h"
#include "report/timeline.h"

namespace tavoc {

using namespace numbers;

namespace {

std::string fixed(double v, int decimals) {
    char buf[48];
    snprintf(buf, sizeof buf, "%.*f", decimals, std::isfinite(v) ? v : 0.0);
    std::string s = buf;
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

// JSON string (the page's data blocks): quotes, backslash, control
// characters, and < > & so that nothing in it can end the script element.
std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The same of text from the user's files, as HTML (any byte of it shown).
std::string json_string(const std::string& s) {
    return json_text(html_escape(s));
}

constexpr double kWidth = 1000, kLeft = 124, kRight = 14, kTop = 26, kChart = 64, kGap = 22;
constexpr int kCharts = 4;

const char* const kNames[kCharts] = {"position", "velocity", "acceleration", "jerk"};
const char* const kUnits[kCharts] = {"counts", "counts/s", "counts/s²", "counts/s³"};

struct Range {
    double lo = INFINITY, hi = -INFINITY;
    void add(double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // 6 % to spare; a flat series gets a band around its value.
    void settle() {
        if (!(lo <= hi)) lo = hi = 0;
        if (hi - lo <= std::max(std::fabs(hi), std::fabs(lo)) * 1e-9) {
            const double pad = std::max(std::fabs(hi) * 0.1, 1.0);
            lo -= pad;
            hi += pad;
        }
        const double pad = (hi - lo) * 0.06;
        lo -= pad;
        hi += pad;
    }
};

// The curves of one quantity of one axis, as path data in data units
// (x = program ms, y = -value): exact per phase like the move panels.
std::string curve(const ProgramTimeline& tl, int axis, int q) {
    std::string d;
    bool joined = false;  // the previous entry was a move of this axis
    auto pt = [](double t, double v) { return g(t) + " " + g(-v); };
    for (const TimelineEntry& e : tl.entries) {
        size_t k = std::find(e.axes.begin(), e.axes.end(), axis) - e.axes.begin();
        if (e.kind != TimelineEntry::Kind::move || k == e.axes.size()) {
            if (e.kind != TimelineEntry::Kind::move || e.end_ms > e.start_ms) joined = false;
            continue;
        }
        bool first = true;
        for (const Phase& ph : e.profiles[k].phases) {
            const double t0 = e.start_ms + ph.start_ms, t1 = e.start_ms + ph.end_ms;
            const double h = t1 - t0, hs = h / 1000.0;
            const double start[kCharts] = {ph.p0, ph.v0, ph.a0, ph.jerk};
            // (Appended piece by piece: GCC 12's -Wrestrict misreads a
            // concatenation that starts with a literal once it is inlined.)
            d += first && !joined ? 'M' : 'L';
            d += pt(t0, start[q]);
            first = false;
            if (q == 0) {
                d += 'C';
                d += pt(t0 + h / 3, ph.p0 + ph.v0 * hs / 3);
                d += ' ';
                d += pt(t1 - h / 3, ph.p1 - ph.v1 * hs / 3);
                d += ' ';
                d += pt(t1, ph.p1);
            } else if (q == 1) {
                d += 'Q';
                d += pt(t0 + h / 2, ph.v0 + ph.a0 * hs / 2);
                d += ' ';
                d += pt(t1, ph.v1);
            } else {
                d += 'L';
                d += pt(t1, q == 2 ? ph.a1 : ph.jerk);
            }
        }
        // A move that ends before the others of its record leaves the axis
        // undrawn until the next move.
        joined = e.start_ms + e.profiles[k].total_ms >= e.end_ms;
    }
    return d;
}

// Beyond this many moves a program's charts are drawn at reduced
// resolution: the least and largest value in each pixel column.
constexpr int kDetailedMoves = 300;
constexpr int kColumns = 876;  // the plot's width in pixels

std::string envelope(const ProgramTimeline& tl, int axis, int q) {
    const double span = tl.total_ms > 0 ? tl.total_ms : 1, width = span / kColumns;
    std::vector<double> lo(kColumns + 1, INFINITY), hi(kColumns + 1, -INFINITY);
    for (const TimelineEntry& e : tl.entries) {
        const size_t k = std::find(e.axes.begin(), e.axes.end(), axis) - e.axes.begin();
        if (e.kind != TimelineEntry::Kind::move || k == e.axes.size()) continue;
        const Profile& prof = e.profiles[k];
        auto add = [&](double t) {
            const ProfilePoint v = evaluate_profile(prof, t);
            const double value[kCharts] = {v.position, v.velocity, v.acceleration, v.jerk};
            const int c = std::clamp(static_cast<int>((e.start_ms + t) / width), 0, kColumns);
            lo[c] = std::min(lo[c], value[q]);
            hi[c] = std::max(hi[c], value[q]);
        };
        for (const Phase& ph : prof.phases) {
            const int n =
                std::max(2, static_cast<int>(std::ceil((ph.end_ms - ph.start_ms) / width * 2)));
            for (int i = 0; i <= n; ++i)
                add(ph.start_ms + (ph.end_ms - ph.start_ms) * i / n - (i == n ? 1e-9 : 0));
        }
    }
    std::string d;
    bool open = false;
    for (int c = 0; c <= kColumns; ++c) {
        if (!(lo[c] <= hi[c])) {
            open = false;
            continue;
        }
        const double t = (c + 0.5) * width;
        // Five digits: a column is a pixel of a chart 64 pixels high.
        d += (open ? "L" : "M") + g(t, 5) + " " + g(-hi[c], 5) + "L" + g(t, 5) + " " + g(-lo[c], 5);
        open = true;
    }
    return d;
}

void ranges(const ProgramTimeline& tl, int axis, Range (&r)[kCharts]) {
    for (const TimelineEntry& e : tl.entries)
        for (size_t k = 0; k < e.axes.size(); ++k) {
            if (e.axes[k] != axis) continue;
            for (const ProfilePoint& p : e.profiles[k].points) {
                r[0].add(p.position);
                r[1].add(p.velocity);
                r[2].add(p.acceleration);
            }
            for (const Phase& ph : e.profiles[k].phases) {
                r[2].add(ph.a0);
                r[2].add(ph.a1);
                r[3].add(ph.jerk);
            }
        }
    for (Range& x : r) x.settle();
}

std::string tick_text(double v, double step) {
    if (std::fabs(v) < step * 1e-9) return "0";
    if (std::fabs(v) >= 1e7 || std::fabs(v) < 1e-4) return g(v, 3);
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    return fixed(v, decimals);
}

void axis_view(std::string& p, const ProgramTimeline& tl, int view, int axis,
               const ReportAxes& axes) {
    const double span = tl.total_ms > 0 ? tl.total_ms : 1;
    const double plot = kWidth - kLeft - kRight;
    const double height = kTop + kCharts * (kChart + kGap);
    Range r[kCharts];
    ranges(tl, axis, r);
    const std::string id = "tl-" + std::to_string(view) + "-" + std::to_string(axis);
    const std::string label = html_escape(axes.label(axis));
    p += "<figure class=\"tl-axis\" data-axis=\"" + std::to_string(axis) + "\"><figcaption>" +
         html_escape(axes.label(axis, true)) +
         (axes.has_unit(axis)
              ? " <span class=\"note\">(counts; " + html_escape(axes.scale(axis)) + ")</span>"
              : std::string()) +
         "</figcaption>";
    p += "<svg class=\"tl-plot\" id=\"" + id + "\" viewBox=\"0 0 " + g(kWidth) + " " + g(height) +
         "\" width=\"" + g(kWidth) + "\" height=\"" + g(height) + "\" data-left=\"" + g(kLeft) +
         "\" data-width=\"" + g(plot) + "\" data-span=\"" + g(span, 9) +
         "\" role=\"img\" aria-label=\"" + label +
         ": position, velocity, acceleration and jerk over the program's time\">";
    // Gaps: a mark across the charts, numbered as in the list below.
    int gap_number = 0;
    std::string marks;
    for (const TimelineEntry& e : tl.entries) {
        if (e.kind == TimelineEntry::Kind::move && tl.moves <= kDetailedMoves &&
            std::find(e.axes.begin(), e.axes.end(), axis) != e.axes.end()) {
            // Where each move of this axis starts, with its number.
            const double x = kLeft + e.start_ms / span * plot;
            marks += "<g class=\"tl-move" + std::string(e.findings.empty() ? "" : " flagged") +
                     "\" data-t=\"" + g(e.start_ms, 9) + "\"><line x1=\"" + g(x, 6) + "\" x2=\"" +
                     g(x, 6) + "\" y1=\"" + g(kTop) + "\" y2=\"" + g(height - kGap) +
                     "\"/><text x=\"" + g(x + 3, 6) + "\" y=\"" + g(kTop + 10) + "\">" +
                     std::to_string(e.move) + "</text></g>";
        }
        if (e.kind != TimelineEntry::Kind::gap) continue;
        ++gap_number;
        const double x = kLeft + e.start_ms / span * plot;
        std::string title;
        for (const std::string& l : e.labels) title += (title.empty() ? "" : "; ") + l;
        marks += "<g class=\"tl-gap\" data-t=\"" + g(e.start_ms, 9) + "\"><line x1=\"" + g(x, 6) +
                 "\" x2=\"" + g(x, 6) + "\" y1=\"" + g(kTop - 4) + "\" y2=\"" +
                 g(height - kGap + 4) + "\"/><text x=\"" + g(x, 6) + "\" y=\"" + g(kTop - 8) +
                 "\" text-anchor=\"middle\">G" + std::to_string(gap_number) +
                 "</text><title>gap G" + std::to_string(gap_number) + ": " + html_escape(title) +
                 "</title></g>";
    }
    for (int q = 0; q < kCharts; ++q) {
        const double top = kTop + q * (kChart + kGap);
        const double step = nice_step((r[q].hi - r[q].lo) / 3);
        // Ticks counted, not summed (a huge value does not move on by a
        // small step).
        for (int i = 0; i < 40; ++i) {
            const double t = std::ceil(r[q].lo / step) * step + i * step;
            if (t > r[q].hi) break;
            const double y = top + kChart - (t - r[q].lo) / (r[q].hi - r[q].lo) * kChart;
            p += "<line class=\"grid\" x1=\"" + g(kLeft) + "\" x2=\"" + g(kWidth - kRight) +
                 "\" y1=\"" + g(y, 6) + "\" y2=\"" + g(y, 6) + "\"/><text x=\"" + g(kLeft - 4) +
                 "\" y=\"" + g(y + 4, 6) + "\" text-anchor=\"end\">" + tick_text(t, step) +
                 "</text>";
        }
        p += "<rect class=\"frame\" x=\"" + g(kLeft) + "\" y=\"" + g(top) + "\" width=\"" +
             g(plot) + "\" height=\"" + g(kChart) + "\"/>";
        p += "<text x=\"6\" y=\"" + g(top + kChart / 2 + 4) + "\">" + kNames[q] + "</text>";
        p += "<text x=\"6\" y=\"" + g(top + kChart / 2 + 17) + "\" class=\"unit\">" + kUnits[q] +
             "</text>";
        p += "<svg class=\"tl-data\" x=\"" + g(kLeft) + "\" y=\"" + g(top) + "\" width=\"" +
             g(plot) + "\" height=\"" + g(kChart) + "\" viewBox=\"0 " + g(-r[q].hi) + " " +
             g(span, 9) + " " + g(r[q].hi - r[q].lo) + "\" preserveAspectRatio=\"none\">";
        for (const TimelineEntry& e : tl.entries)
            if (e.kind == TimelineEntry::Kind::delay)
                p += "<rect class=\"tl-delay\" x=\"" + g(e.start_ms, 9) + "\" y=\"" + g(-r[q].hi) +
                     "\" width=\"" + g(e.end_ms - e.start_ms, 9) + "\" height=\"" +
                     g(r[q].hi - r[q].lo) + "\"/>";
        if (r[q].lo < 0 && r[q].hi > 0)
            p += "<line class=\"zero\" x1=\"0\" x2=\"" + g(span, 9) + "\" y1=\"0\" y2=\"0\"/>";
        p += "<path class=\"tl-series\" d=\"" +
             (tl.moves > kDetailedMoves ? envelope(tl, axis, q) : curve(tl, axis, q)) +
             "\"/></svg>";
    }
    // Time ticks under the last chart (the script redraws them on zoom).
    const double bottom = kTop + kCharts * (kChart + kGap) - kGap;
    p += "<g class=\"tl-ticks\" data-y=\"" + g(bottom + 13) + "\">";
    const double step = nice_step(span / 8);
    for (int i = 0; i < 40 && i * step <= span * (1 + 1e-9); ++i) {
        const double t = i * step;
        p += "<text x=\"" + g(kLeft + t / span * plot, 6) + "\" y=\"" + g(bottom + 13) +
             "\" text-anchor=\"middle\">" + tick_text(t, step) + "</text>";
    }
    p += "</g><text x=\"" + g(kLeft - 4) + "\" y=\"" + g(bottom + 13) +
         "\" text-anchor=\"end\">time (ms)</text>";
    p += marks + "</svg></figure>\n";
}

constexpr int kTableRows = 200;

// The entries of one program as a list: when, what, where, and the panel.
void entry_table(std::string& p, const ProgramTimeline& tl, const ReportAxes& axes) {
    p += "<table class=\"tl-entries\"><tr><th>#</th><th>From (ms)</th><th>To (ms)</th>"
         "<th>What</th><th>Where</th></tr>\n";
    int gap_number = 0, n = 0;
    for (const TimelineEntry& e : tl.entries) {
        if (++n > kTableRows) {
            p += "<tr><td colspan=\"5\">… and " + std::to_string(tl.entries.size() - kTableRows) +
                 " more (the JSON export lists them all)</td></tr>\n";
            break;
        }
        std::string what;
        if (e.kind == TimelineEntry::Kind::move && !e.axes.empty()) {
            what = "<a href=\"#move-" + std::to_string(e.move) + "\">move " +
                   std::to_string(e.move) + "</a>, axes " + html_escape(axes.list(e.axes));
            for (const std::string& f : e.findings)
                what += "<br/><span class=\"warning\">check: " + html_escape(f) + "</span>";
        } else {
            if (e.kind == TimelineEntry::Kind::gap)
                what = "<strong>gap G" + std::to_string(++gap_number) + "</strong>: ";
            for (size_t k = 0; k < e.labels.size(); ++k)
                what += (k ? "; " : "") + html_escape(e.labels[k]);
        }
        std::string where;
        if (e.record) {
            where = html_escape((e.record->file.empty() ? "?" : e.record->file) + ":" +
                                std::to_string(e.record->line));
            where =
                "<code>" + where + "</code> <code>" + html_escape(e.record->statement) + "</code>";
        }
        p += "<tr class=\"tl-" +
             std::string(e.kind == TimelineEntry::Kind::move    ? "move"
                         : e.kind == TimelineEntry::Kind::delay ? "wait"
                                                                : "break") +
             "\"><td class=\"n\">" + std::to_string(n) + "</td><td class=\"n\">" +
             fixed(e.start_ms, 1) + "</td><td class=\"n\">" + fixed(e.end_ms, 1) + "</td><td>" +
             what + "</td><td>" + where + "</td></tr>\n";
    }
    p += "</table>\n";
}

// The data of the script: per program its span and moves, each move its
// start, number and per axis the phases [from, to, p0, v0, a0, jerk] in ms
// from the move's start and user units.
void data_block(std::string& p, const std::vector<ProgramTimeline>& tls) {
    p += "<script type=\"application/json\" id=\"tl-data\">[";
    for (size_t i = 0; i < tls.size(); ++i) {
        const ProgramTimeline& tl = tls[i];
        p += (i ? ",{" : "{") + std::string("\"name\":") + json_string(tl.name) +
             ",\"span\":" + g(tl.total_ms, 10) + ",\"axes\":[";
        for (size_t k = 0; k < tl.axes.size(); ++k)
            p += (k ? "," : "") + std::to_string(tl.axes[k]);
        p += std::string("],\"truncated\":") + (tl.moves > kDataMoves ? "true" : "false") +
             ",\"moves\":[";
        bool first = true;
        int count = 0;
        for (const TimelineEntry& e : tl.entries) {
            if (e.kind != TimelineEntry::Kind::move || e.axes.empty()) continue;
            if (++count > kDataMoves) break;
            p += (first ? "[" : ",[") + g(e.start_ms, 10) + "," + g(e.end_ms, 10) + "," +
                 std::to_string(e.move) + ",[";
            first = false;
            for (size_t k = 0; k < e.axes.size(); ++k) {
                p += (k ? ",[" : "[") + std::to_string(e.axes[k]) + ",[";
                const std::vector<Phase>& phs = e.profiles[k].phases;
                for (size_t j = 0; j < phs.size(); ++j) {
                    const Phase& ph = phs[j];
                    p += (j ? ",[" : "[") + g(ph.start_ms, 10) + "," + g(ph.end_ms, 10) + "," +
                         g(ph.p0, 12) + "," + g(ph.v0, 12) + "," + g(ph.a0, 12) + "," +
                         g(ph.jerk, 12) + "]";
                }
                p += "]]";
            }
            p += "]]";
        }
        p += "]}";
    }
    p += "]</script>\n";
}

// The axes of the project file for the script: per axis its number, label,
// name, user unit, counts per unit, "1 mm = 1000 counts" and the travel
// limits in counts (null where the file gives none), as
// plain text (the project file is UTF-8; the script escapes what it shows).
void axes_block(std::string& p, const ReportAxes& axes) {
    p += "<script type=\"application/json\" id=\"tl-axes\">[";
    for (int axis = 1; axis <= 4; ++axis) {
        const std::string name = axes.name(axis);
        const bool unit = axes.has_unit(axis);
        p += (axis > 1 ? ",{" : "{") + std::string("\"axis\":") + std::to_string(axis) +
             ",\"label\":" + json_text(axes.label(axis)) +
             ",\"name\":" + (name.empty() ? "null" : json_text(name)) +
             ",\"unit\":" + (unit ? json_text(axes.unit(axis)) : "null") +
             ",\"per\":" + (unit ? g(axes.counts_per_unit(axis), 12) : "null") +
             ",\"scale\":" + (unit ? json_text(axes.scale(axis)) : "null");
        const std::optional<double> lo = axes.min_position(axis), hi = axes.max_position(axis);
        p += ",\"min\":" + (lo ? g(*lo, 12) : "null") + ",\"max\":" + (hi ? g(*hi, 12) : "null") +
             "}";
    }
    p += "]</script>\n";
}

}  // namespace

std::vector<bool> timeline_data_moves(const std::vector<ProgramTimeline>& tls, size_t moves) {
    std::vector<bool> out(moves + 1, false);
    for (const ProgramTimeline& tl : tls) {
        int count = 0;
        for (const TimelineEntry& e : tl.entries) {
            if (e.kind != TimelineEntry::Kind::move || e.axes.empty()) continue;
            if (++count > kDataMoves) break;
            if (e.move > 0 && static_cast<size_t>(e.move) <= moves) out[e.move] = true;
        }
    }
    return out;
}

std::string render_timelines(const std::vector<ProgramTimeline>& tls, const ReportAxes& axes) {
    std::string p = "<section id=\"timeline\"><h2>Program timeline</h2>\n";
    if (tls.empty()) return p + "<p>No motion program.</p></section>\n";
    p += "<p class=\"assumption\"><strong>Assumption of this view.</strong> The download file "
         "says what each statement asks for, not when the controller carries it out. Here, "
         "through straight-line code, each planned <code>linear</code> move starts when the one "
         "before it ends, a <code>delay</code> by a number waits its time (shaded), and every "
         "other statement takes no time. A branch, a loop, a wait, a call or return, a delay by "
         "a variable and a move the controller plans itself (<code>axmove</code>, "
         "<code>linear_move</code>, <code>circle</code>, gearing …) end a straight segment: "
         "it is marked as a numbered gap (G1, G2, …) that takes no time here and is never "
         "drawn as motion. Between a delay or gap and the next move the curves are not "
         "drawn: what the axes do then is the controller's.</p>\n"
         "<p class=\"legend\">In the charts: a thin numbered line where each move starts (the "
         "number of its panel), red dashed lines G1, G2, … the gaps, grey bands the delays. "
         "Hover a chart for the values of every axis at that time (a line across the charts); "
         "the wheel, the buttons or + and − zoom the time, drag pans, 0 shows the whole program, "
         "a click opens the move's panel. The path view below draws the first two axes the "
         "moves name; its control chooses another pair.</p>\n";
    int view = 0;
    for (const ProgramTimeline& tl : tls) {
        ++view;
        p += "<div class=\"timeline\" id=\"tl-" + std::to_string(view) + "\" data-index=\"" +
             std::to_string(view - 1) + "\"><h3><code>" + html_escape(tl.name) + "</code> — " +
             (tl.subroutine ? "subroutine" : "motion program") + " · " + std::to_string(tl.moves) +
             (tl.moves == 1 ? " planned move · " : " planned moves · ") + fixed(tl.total_ms, 1) +
             " ms</h3>\n";
        if (!tl.axes.empty()) {
            p += "<div class=\"tl-tools\"></div><div class=\"tl-views\" tabindex=\"0\" "
                 "aria-label=\"timeline of " +
                 html_escape(tl.name) +
                 ": arrow keys move the cursor, + and - zoom, 0 shows the whole program\">";
            for (int axis : tl.axes) axis_view(p, tl, view, axis, axes);
            p += "</div><div class=\"tl-readout\" aria-live=\"polite\"></div>\n";
            p += render_path_view(tl, view, axes);
        }
        if (tl.entries.empty())
            p += "<p>No planned move, delay or gap.</p>\n";
        else
            entry_table(p, tl, axes);
        p += "</div>\n";
    }
    data_block(p, tls);
    axes_block(p, axes);
    return p + "</section>\n";
}

}  // namespace tavoc
