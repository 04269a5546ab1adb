#include "report/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "base/charset.h"
#include "checks/arguments.h"
#include "checks/profile.h"
#include "lang/statements.h"
#include "pipeline/findings.h"
#include "report/axes.h"
#include "report/lazy_panel.h"
#include "report/timeline.h"

namespace tavoc {

namespace {

// ---------------------------------------------------------------- text --

std::string fmt(const char* format, double v) {
    char buf[64];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}

// A number with `decimals` places, "-0" shown as "0".
std::string num(double v, int decimals = 0) {
    if (!std::isfinite(v)) return "—";
    std::string s = fmt(("%." + std::to_string(std::clamp(decimals, 0, 9)) + "f").c_str(), v);
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

// Significant-figure form for values of any size (user units).
std::string val(double v) {
    if (!std::isfinite(v)) return "—";
    const double a = std::fabs(v);
    if (a == 0) return "0";
    if (a >= 1e9 || a < 1e-3) return fmt("%.4e", v);
    int decimals = std::max(0, 5 - static_cast<int>(std::floor(std::log10(a))));
    return num(v, std::min(decimals, 6));
}

// A value with as many decimals as it needs (up to 7): gear ratios.
std::string exact(double v) {
    std::string s = num(v, 7);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string int_str(long long v) {
    return std::to_string(v);
}

std::string hex32(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// ------------------------------------------------------------- records --

int32_t pair_at(const std::vector<uint16_t>& w, size_t k) {
    return static_cast<int32_t>(static_cast<uint32_t>(w[k]) | static_cast<uint32_t>(w[k + 1])
                                                                  << 16);
}

std::string where(const std::string& file, int line) {
    if (file.empty() && line <= 0) return "";
    return (file.empty() ? std::string("?") : file) + (line > 0 ? ":" + int_str(line) : "");
}

bool is_linear(const RecordInfo& r) {
    return r.opcode == lang::kCommandOpcode && !r.words.empty() && r.words[0] == kLinearCommand;
}

// What a warning of the planner did, in plain words.
const char* warning_words(int number) {
    switch (number) {
        case 0:
            return "The same program is named twice.";
        case 2:
            return "The acceleration was changed: the limit was more than the move can use in its "
                   "time, so the planner lowered it to 0.99 × 2·ΔV/T and the move is nearly all "
                   "jerk phases (for a move at constant acceleration: the acceleration is beyond "
                   "what the record can carry).";
        case 3:
            return "The acceleration was raised: with the limit given, the end velocity cannot be "
                   "reached in the time, so the planner used 1.01 × ΔV/T.";
        case 7:
            return "The time was cut to the controller's 5 ms grid (a multiple of 25 samples).";
        case 8:
            return "The time (or, at constant velocity, the velocity) was changed: the distance at "
                   "the mean of start and end velocity needs a time more than 5 ms away from the "
                   "one given, so the planner took that time, cut to the 5 ms grid.";
        case 9:
            return "The time is very short (under 20 ms).";
        default:
            return "";
    }
}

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

// ------------------------------------------------------------ the page --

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
.path-tools label{font-weight:600}.tl-readout .user{color:#555}
svg .path-stop circle{fill:#fff;stroke:#c00;stroke-width:2}svg .path-stop text{fill:#c00}
@media print{.tl-tools,.tl-readout,.path-tools{display:none}figure.tl-axis{break-inside:avoid}body{max-width:none}nav,#controls{display:none}details.move{break-inside:avoid}h2{break-after:avoid}}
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
};

void cell(Page& p, const std::string& content, bool numeric = false) {
    p << (numeric ? "<td class=\"n\">" : "<td>") << content << "</td>";
}

// ------------------------------------------------------------- summary --

void source_line_with_mark(Page& p, const Diagnostic& d) {
    const std::string& s = d.source_line;
    if (s.empty()) return;
    size_t from = d.column > 0 ? static_cast<size_t>(d.column - 1) : s.size();
    size_t to = d.end_column > d.column ? static_cast<size_t>(d.end_column - 1) : from + 1;
    from = std::min(from, s.size());
    to = std::clamp(to, from, s.size());
    p << "<pre>";
    p.text(s.substr(0, from));
    if (to > from) {
        p << "<mark>";
        p.text(s.substr(from, to - from));
        p << "</mark>";
    } else if (d.column > 0) {
        p << "<mark>&#160;</mark>";
    }
    p.text(s.substr(to));
    p << "</pre>";
}

void diagnostic_item(Page& p, const Diagnostic& d, bool with_where) {
    p << "<li class=\"" << severity_name(d.severity) << "\"><strong>" << severity_name(d.severity);
    if (d.number >= 0) p << " " << int_str(d.number);
    p << "</strong>";
    std::string w = where(d.file, d.line);
    if (with_where && !w.empty()) {
        p << " at <code>";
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
    const char* words = d.severity == Severity::warning ? warning_words(d.number) : "";
    if (*words) p << " <span class=\"note\">" << words << "</span>";
    for (const Note& note : d.notes) {
        p << "<pre class=\"note\">";
        p.text(note.text);
        p << "</pre>";
    }
    source_line_with_mark(p, d);
    p << "</li>\n";
}

constexpr size_t kOpenDiagnostics = 50;

void summary(Page& p, const CompileResult& r, const std::vector<Diagnostic>& diagnostics,
             const ReportOptions& o, size_t moves, size_t other) {
    std::string outcome = r.failed          ? "could not start"
                          : !r.finished     ? "stopped before the end"
                          : r.error_count   ? "errors"
                          : r.warning_count ? "compiled with warnings"
                                            : "compiled";
    p << "<section id=\"summary\"><h2>Summary</h2><table>";
    auto row = [&](const char* name, const std::string& value, bool numeric = false) {
        p << "<tr><th>" << name << "</th>";
        cell(p, value, numeric);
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
        p << (fold ? "<details><summary>" : "<h3>") << "Errors and warnings ("
          << int_str(static_cast<long long>(diagnostics.size())) << ")"
          << (fold ? "</summary>" : "</h3>") << "<ol class=\"diagnostics\">\n";
        for (const Diagnostic& d : diagnostics) diagnostic_item(p, d, true);
        p << "</ol>" << (fold ? "</details>" : "");
    }
    p << "</section>\n";
}

// --------------------------------------------------------- program map --

struct MapSegment {
    std::string name, kind, css;
    int address = -1;  // -1: the header
    long long words = 0;
    long long records = 0;
};

std::vector<MapSegment> program_map(const CompileResult& r) {
    std::vector<MapSegment> segs;
    segs.push_back({"header", "download file header (50 bytes)", "hdr", -1, 25, 0});
    std::vector<ProgramSymbol> progs = r.programs;
    std::stable_sort(
        progs.begin(), progs.end(),
        [](const ProgramSymbol& a, const ProgramSymbol& b) { return a.address < b.address; });
    std::vector<int> starts = {0};
    segs.push_back({"initial record", "carries the PLC program's address", "init", 0, 0, 0});
    int first = progs.empty() ? 1 : progs.front().address;
    if (first > 1) {
        segs.push_back({"outside programs", "records before the first label", "out", 1, 0, 0});
        starts.push_back(1);
    }
    int motion = 0;
    for (const ProgramSymbol& s : progs) {
        const char* kind = s.plc ? "PLC program" : s.subroutine ? "subroutine" : "motion program";
        const char* css = s.plc ? "plc" : s.subroutine ? "sub" : (motion++ % 2 ? "mp2" : "mp");
        segs.push_back({s.name, kind, css, s.address, 0, 0});
        starts.push_back(s.address);
    }
    // Each record belongs to the last segment that starts at or before it.
    for (const RecordInfo& rec : r.records) {
        size_t k = 0;
        for (size_t i = 0; i < starts.size(); ++i)
            if (starts[i] <= rec.address) k = i;
        MapSegment& seg = segs[1 + k];
        seg.words += static_cast<long long>(rec.words.size()) + 2;
        seg.records += 1;
    }
    return segs;
}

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
        double w =
            total > 0 ? width * static_cast<double>(s.words) / static_cast<double>(total) : 0;
        if (s.words > 0 && w < 1) w = 1;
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
    index = 0;
    for (const MapSegment& s : segs) {
        ++index;
        p << "<tr>";
        cell(p, int_str(index), true);
        cell(p, "<code>" + html_escape(s.name) + "</code>");
        cell(p, s.kind);
        cell(p, s.address < 0 ? "—" : int_str(s.address), true);
        cell(p, s.address < 0 ? "—" : int_str(s.records), true);
        cell(p, int_str(s.words), true);
        p << "</tr>\n";
    }
    p << "</table></section>\n";
}

// --------------------------------------------------------------- plots --

struct Scale {
    double lo = 0, hi = 1, step = 1;
    std::vector<double> ticks;
};

double nice_step(double raw) {
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    double e = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / e;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * e;
}

// The plotted range: the data with 5 % to spare, ticks at the multiples of
// a 1-2-5 step inside it.
Scale make_scale(double lo, double hi, int target) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
    if (hi - lo <= std::max(std::fabs(hi), std::fabs(lo)) * 1e-9) {
        double pad = std::max(std::fabs(hi) * 0.1, 1.0);
        lo -= pad;
        hi += pad;
    }
    Scale s;
    const double pad = (hi - lo) * 0.05;
    s.lo = lo - pad;
    s.hi = hi + pad;
    s.step = nice_step((hi - lo) / target);
    for (double t = std::ceil(s.lo / s.step) * s.step; t <= s.hi && s.ticks.size() < 40;
         t += s.step)
        s.ticks.push_back(std::fabs(t) < s.step * 1e-9 ? 0 : t);
    return s;
}

std::string tick_label(double v, double step) {
    int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    if (std::fabs(v) >= 1e7 || (v != 0 && std::fabs(v) < 1e-4)) return fmt("%.3g", v);
    return num(v, decimals);
}

// Geometry of the three charts of one axis.
constexpr double kWidth = 720, kLeft = 84, kRight = 14, kTop = 22, kChart = 112, kGap = 34;

struct Chart {
    Scale x, y;
    double top;
    double px(double t) const {
        return kLeft + (t - x.lo) / (x.hi - x.lo) * (kWidth - kLeft - kRight);
    }
    double py(double v) const { return top + kChart - (v - y.lo) / (y.hi - y.lo) * kChart; }
};

std::string pt(double x, double y) {
    return num(x, 1) + " " + num(y, 1);
}

enum class Series { position, velocity, acceleration };

// The series as SVG path data, exact per phase: the position is a cubic
// (a cubic Bézier from its end values and slopes), the velocity a quadratic,
// the acceleration a straight line.
std::string series_path(const Profile& prof, const Chart& c, Series s) {
    std::string d;
    for (const Phase& ph : prof.phases) {
        const double h = ph.end_ms - ph.start_ms;
        const double hs = h / 1000.0;  // seconds
        std::string start;
        if (s == Series::position) {
            start = pt(c.px(ph.start_ms), c.py(ph.p0));
            d += (d.empty() ? "M" : "L") + start;
            d += "C" + pt(c.px(ph.start_ms + h / 3), c.py(ph.p0 + ph.v0 * hs / 3)) + " " +
                 pt(c.px(ph.end_ms - h / 3), c.py(ph.p1 - ph.v1 * hs / 3)) + " " +
                 pt(c.px(ph.end_ms), c.py(ph.p1));
        } else if (s == Series::velocity) {
            d += (d.empty() ? "M" : "L") + pt(c.px(ph.start_ms), c.py(ph.v0));
            d += "Q" + pt(c.px(ph.start_ms + h / 2), c.py(ph.v0 + ph.a0 * hs / 2)) + " " +
                 pt(c.px(ph.end_ms), c.py(ph.v1));
        } else {
            d += (d.empty() ? "M" : "L") + pt(c.px(ph.start_ms), c.py(ph.a0));
            d += "L" + pt(c.px(ph.end_ms), c.py(ph.a1));
        }
    }
    return d;
}

void axis_plot(Page& p, const Profile& prof, const std::string& label) {
    const char* names[] = {"position", "velocity", "acceleration"};
    const char* units[] = {"counts", "counts/s", "counts/s²"};
    double lo[3] = {INFINITY, 0, 0}, hi[3] = {-INFINITY, 0, 0};
    for (const ProfilePoint& q : prof.points) {
        const double v[3] = {q.position, q.velocity, q.acceleration};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v[i]);
            hi[i] = std::max(hi[i], v[i]);
        }
    }
    for (const Phase& ph : prof.phases) {
        lo[2] = std::min({lo[2], ph.a0, ph.a1});
        hi[2] = std::max({hi[2], ph.a0, ph.a1});
    }
    Scale x = make_scale(0, prof.total_ms > 0 ? prof.total_ms : 1, 8);
    x.lo = 0;  // time from the start of the move to its end, no margin
    x.hi = prof.total_ms > 0 ? prof.total_ms : 1;
    std::erase_if(x.ticks, [&](double t) { return t < x.lo || t > x.hi * (1 + 1e-9); });
    const double height = kTop + 3 * (kChart + kGap);
    p << "<svg class=\"profile\" viewBox=\"0 0 " << num(kWidth) << " " << num(height)
      << "\" width=\"" << num(kWidth) << "\" height=\"" << num(height)
      << "\" role=\"img\" aria-label=\"";
    p.text(label);
    p << ": position, velocity and acceleration against time\">";
    Chart c0{x, make_scale(lo[0], hi[0], 4), kTop};
    // Phase bands over all three charts, labelled above the first.
    const double band_bottom = kTop + 3 * kChart + 2 * kGap;
    for (const Phase& ph : prof.phases) {
        const bool jerk = ph.kind == PhaseKind::jerk_up || ph.kind == PhaseKind::jerk_down;
        const double x0 = c0.px(ph.start_ms), x1 = c0.px(ph.end_ms);
        p << "<rect class=\"" << (jerk ? "jerk" : "steady") << "\" x=\"" << num(x0, 1) << "\" y=\""
          << num(kTop) << "\" width=\"" << num(std::max(x1 - x0, 0.0), 1) << "\" height=\""
          << num(band_bottom - kTop) << "\"><title>" << phase_name(ph.kind) << ": "
          << num(ph.start_ms, 1) << " to " << num(ph.end_ms, 1) << " ms</title></rect>";
        const char* tag = ph.kind == PhaseKind::jerk_up             ? "jerk ↑"
                          : ph.kind == PhaseKind::jerk_down         ? "jerk ↓"
                          : ph.kind == PhaseKind::constant_velocity ? "const. vel."
                                                                    : "const. acc.";
        const char* short_tag = jerk ? "J" : ph.kind == PhaseKind::constant_velocity ? "V" : "A";
        if (x1 - x0 >= 12)
            p << "<text class=\"phase\" x=\"" << num((x0 + x1) / 2, 1)
              << "\" y=\"14\" text-anchor=\"middle\">" << (x1 - x0 >= 70 ? tag : short_tag)
              << "</text>";
    }
    for (int i = 0; i < 3; ++i) {
        const Scale y = i == 0 ? c0.y : make_scale(lo[i], hi[i], 4);
        Chart c{x, y, kTop + i * (kChart + kGap)};
        for (double t : y.ticks) {
            const double yy = c.py(t);
            p << "<line class=\"grid\" x1=\"" << num(kLeft) << "\" x2=\"" << num(kWidth - kRight)
              << "\" y1=\"" << num(yy, 1) << "\" y2=\"" << num(yy, 1) << "\"/><text x=\""
              << num(kLeft - 4) << "\" y=\"" << num(yy + 4, 1) << "\" text-anchor=\"end\">"
              << tick_label(t, y.step) << "</text>";
        }
        for (double t : x.ticks) {
            const double xx = c.px(t);
            p << "<line class=\"grid\" x1=\"" << num(xx, 1) << "\" x2=\"" << num(xx, 1)
              << "\" y1=\"" << num(c.top) << "\" y2=\"" << num(c.top + kChart) << "\"/><text x=\""
              << num(xx, 1) << "\" y=\"" << num(c.top + kChart + 13) << "\" text-anchor=\"middle\">"
              << tick_label(t, x.step) << "</text>";
        }
        if (i > 0 && y.lo < 0 && y.hi > 0)
            p << "<line class=\"zero\" x1=\"" << num(kLeft) << "\" x2=\"" << num(kWidth - kRight)
              << "\" y1=\"" << num(c.py(0), 1) << "\" y2=\"" << num(c.py(0), 1) << "\"/>";
        p << "<rect class=\"frame\" x=\"" << num(kLeft) << "\" y=\"" << num(c.top) << "\" width=\""
          << num(kWidth - kLeft - kRight) << "\" height=\"" << num(kChart) << "\"/>";
        p << "<path class=\"series\" data-series=\"" << names[i] << "\" d=\""
          << series_path(prof, c, static_cast<Series>(i)) << "\"><title>" << names[i]
          << "</title></path>";
        p << "<text x=\"12\" y=\"" << num(c.top + kChart / 2, 1) << "\" text-anchor=\"middle\" "
          << "transform=\"rotate(-90 12 " << num(c.top + kChart / 2, 1) << ")\">" << names[i]
          << " (" << units[i] << ")</text>";
        if (i == 2)
            p << "<text x=\"" << num(kWidth - kRight) << "\" y=\"" << num(c.top + kChart + 26)
              << "\" text-anchor=\"end\">time (ms)</text>";
    }
    p << "</svg>\n";
}

// ---------------------------------------------------------- move panel --

std::string cps(double velocity_word) {
    return val(velocity_per_s(velocity_word));
}

// A value of one axis in the user's unit, " (12.5 mm)", beside its counts;
// "" where the project file gives the axis no unit.
struct UserValue {
    const ReportAxes& axes;
    int axis;
    std::string operator()(double counts, int per_s) const {
        if (!axes.has_unit(axis)) return "";
        return " (" + val(axes.user(axis, counts)) + " " + axes.unit(axis, per_s) + ")";
    }
};

void requested_table(Page& p, const Profile& prof, const checks::LinearRequest& rq,
                     const UserValue& u) {
    const AxisBlock& b = prof.block;
    const std::string dash = "—";
    p << "<table class=\"plan\"><tr><th>Quantity</th><th>Requested</th><th>Planned</th>"
         "<th>In the record (controller units)</th></tr>\n";
    auto row = [&](const char* q, const std::string& req, const std::string& plan,
                   const std::string& rec) {
        p << "<tr><th>" << q << "</th>";
        cell(p, req, true);
        cell(p, plan, true);
        cell(p, rec);
        p << "</tr>\n";
    };
    const double planned_samples = 2.0 * b.ts + b.tl;
    row("start position (counts)", rq.ok ? val(rq.p0) + u(rq.p0, 0) : dash,
        val(prof.start_position) + u(prof.start_position, 0) + " (implied)", "— (not carried)");
    row("end position (counts)", rq.ok ? val(rq.p1) + u(rq.p1, 0) : dash,
        val(prof.end_position) + u(prof.end_position, 0) + " (drawn)", "P1 = " + int_str(b.p1));
    row("start velocity (counts/s)", rq.ok ? cps(rq.v0) + u(velocity_per_s(rq.v0), 1) : dash,
        val(prof.start_velocity) + u(prof.start_velocity, 1) + " (implied)", "— (not carried)");
    row("end velocity (counts/s)", rq.ok ? cps(rq.v1) + u(velocity_per_s(rq.v1), 1) : dash,
        val(prof.end_velocity) + u(prof.end_velocity, 1),
        b.scurve ? "V1 = " + int_str(b.v1)
                 : "Vend = " + int_str(b.vend) + ", V1 = " + int_str(b.v1));
    row("time T (ms)",
        rq.ok ? (rq.t == 0 ? "0 (from the distance)" : val(rq.t / kSamplesPerMs)) : dash,
        val(planned_samples / kSamplesPerMs),
        "TS = " + int_str(b.ts) + ", TL = " + int_str(b.tl) + " samples");
    // The limit as written, and as the planner uses it: truncated to whole
    // units of counts/sample^2 / 32768.
    std::string limit = rq.ok ? val(input_acceleration_per_s2(rq.a)) : dash;
    if (rq.ok && std::trunc(rq.a) != rq.a)
        limit += ", truncated " + val(input_acceleration_per_s2(std::trunc(rq.a)));
    if (rq.ok) limit += rq.t == 0 && !b.scurve ? " (not used)" : " limit";
    row("acceleration (counts/s²)", limit,
        val(acceleration_per_s2(b.acc)) + u(acceleration_per_s2(b.acc), 2) + " peak",
        "A = " + int_str(b.acc));
    if (b.scurve) {
        const double jerk = prof.phases.empty() ? 0 : prof.phases.front().jerk;
        row("jerk (counts/s³)", dash, val(jerk) + u(jerk, 3) + " (A / TS)",
            "J = " + int_str(b.jerk) + " (" + val(prof.jerk_from_word) + " counts/s³)");
        row("after the first jerk phase", dash,
            cps(b.va) + " counts/s at " + num(b.ts / kSamplesPerMs, 1) + " ms",
            "Va = " + int_str(b.va) + ", Pa = " + int_str(b.pa));
        row("before the last jerk phase", dash,
            cps(b.vb) + " counts/s at " +
                num((static_cast<double>(b.ts) + b.tl) / kSamplesPerMs, 1) + " ms",
            "Vb = " + int_str(b.vb) + ", Pb = " + int_str(b.pb));
    }
    p << "</table>\n";
    // How the drawn end meets the record (see the profile's rounding bound).
    p << "<p class=\"note\">";
    if (b.scurve) {
        const bool within = std::fabs(prof.end_error) < prof.rounding_bound;
        p << "The drawn profile ends " << num(prof.end_error, 3) << " counts from P1 (rounding of "
          << "the record's words allows ±" << num(prof.rounding_bound, 3) << ")";
        if (!within)
            p << "; the record's positions ask for " << num(prof.mismatch, 3)
              << " counts more than its velocities cover, because the planned time is not the "
                 "time the distance takes at the mean velocity (the planner allows 5 ms)";
        p << ".";
    } else {
        p << "The profile ends at P1; the start it implies is ";
        if (rq.ok)
            p << num(prof.start_position - rq.p0, 3) << " counts from the requested start "
              << "(rounding allows ±" << num(prof.rounding_bound, 3) << " when the time covers "
              << "the distance).";
        else
            p << val(prof.start_position) << " counts.";
    }
    for (const std::string& n : prof.notes) p << " " << html_escape(n) << ".";
    p << "</p>\n";
}

void phase_table(Page& p, const Profile& prof, const UserValue& u) {
    p << "<table class=\"phases\"><tr><th>Phase</th><th>From (ms)</th><th>To (ms)</th>"
         "<th>Samples</th><th>Velocity at the end (counts/s)</th>"
         "<th>Acceleration (counts/s²)</th><th>Position at the end (counts)</th></tr>\n";
    for (const Phase& ph : prof.phases) {
        p << "<tr>";
        cell(p, phase_name(ph.kind));
        cell(p, num(ph.start_ms, 1), true);
        cell(p, num(ph.end_ms, 1), true);
        cell(p, int_str(ph.end_sample - ph.start_sample), true);
        cell(p, val(ph.v1) + u(ph.v1, 1), true);
        cell(p, ph.a0 == ph.a1 ? val(ph.a0) : val(ph.a0) + " → " + val(ph.a1), true);
        cell(p, val(ph.p1) + u(ph.p1, 0), true);
        p << "</tr>\n";
    }
    p << "</table>\n";
}

// Where each axis of a desynchronised move ends: one bar per axis over the
// time of the longest.
void axis_ends(Page& p, const checks::Finding& f, const ReportAxes& axes) {
    double longest = 0;
    for (const auto& [axis, ms] : f.axis_end_ms) longest = std::max(longest, ms);
    if (longest <= 0) return;
    constexpr double kLeft = 110, kBar = 400, kRow = 18;
    const double height = kRow * static_cast<double>(f.axis_end_ms.size()) + 6;
    p << "<svg class=\"ends\" viewBox=\"0 0 " << num(kLeft + kBar + 110) << " " << num(height)
      << "\" width=\"" << num(kLeft + kBar + 110) << "\" height=\"" << num(height)
      << "\" role=\"img\"><title>Where each axis of the move ends</title>";
    double y = 4;
    for (const auto& [axis, ms] : f.axis_end_ms) {
        const double w = kBar * ms / longest;
        p << "<text x=\"0\" y=\"" << num(y + 11) << "\" font-size=\"11\">";
        p.text(axes.label(axis));
        p << "</text><rect x=\"" << num(kLeft) << "\" y=\"" << num(y) << "\" width=\"" << num(w)
          << "\" height=\"12\" fill=\"" << (ms < longest ? "#c0392b" : "#2c7fb8")
          << "\"/><text x=\"" << num(kLeft + w + 6) << "\" y=\"" << num(y + 11)
          << "\" font-size=\"11\">ends at " << num(ms, 1) << " ms</text>";
        y += kRow;
    }
    p << "</svg>\n";
}

void move_panel(Page& p, const RecordInfo& rec, int index, bool open,
                const std::vector<const Diagnostic*>& diags, const checks::Finding* desync,
                const ReportAxes& axes) {
    LinearRecord lin;
    std::string error;
    const bool whole = decode_linear(rec.words, lin, error);
    double total_ms = 0;
    for (const AxisBlock& b : lin.blocks) total_ms = std::max(total_ms, (2.0 * b.ts + b.tl) / 5);
    p << "<details class=\"move\" id=\"move-" << int_str(index) << "\""
      << (open ? " open=\"open\"" : "") << "><summary>Move " << int_str(index) << " · ";
    p.text(where(rec.file, rec.line));
    p << " · record " << int_str(rec.address) << " · axes ";
    p.text(axes.list(lin.axes));
    p << " · " << num(total_ms, 1) << " ms";
    if (!diags.empty()) {
        const bool warnings = std::all_of(diags.begin(), diags.end(), [](const Diagnostic* d) {
            return d->severity == Severity::warning;
        });
        p << " · " << int_str(static_cast<long long>(diags.size()))
          << (warnings ? (diags.size() == 1 ? " warning" : " warnings")
                       : (diags.size() == 1 ? " message" : " messages"));
    }
    p << "</summary>\n<p><code>";
    p.text(where(rec.file, rec.line));
    p << "</code> ";
    std::string source_line;
    for (const Diagnostic* d : diags)
        if (!d->source_line.empty()) source_line = d->source_line;
    if (!source_line.empty()) {
        p << "<code>";
        p.text(source_line);
        p << "</code><br/>as compiled: ";
    }
    p << "<code>";
    p.text(rec.statement);
    p << "</code></p>\n";
    if (!diags.empty()) {
        p << "<ul class=\"diagnostics\">";
        for (const Diagnostic* d : diags) diagnostic_item(p, *d, false);
        p << "</ul>\n";
    }
    if (desync) axis_ends(p, *desync, axes);
    if (!whole) {
        p << "<p class=\"error\">This record cannot be read whole: ";
        p.text(error);
        p << ".</p>\n";
    }
    const std::vector<checks::StatementNumber> nums = checks::statement_numbers(rec.statement);
    for (size_t k = 0; k < lin.blocks.size(); ++k) {
        const int axis = lin.axes[k];
        const std::string label = "Move " + int_str(index) + ", " + axes.label(axis);
        p << "<div class=\"axis\"><h4>";
        p.text(axes.label(axis, true));
        p << " — " << (lin.blocks[k].scurve ? "S-curve" : "single phase");
        if (axes.has_unit(axis)) {
            p << " · <span class=\"note\">";
            p.text(axes.scale(axis));
            p << "</span>";
        }
        p << "</h4>\n";
        Profile prof;
        if (!compute_profile(lin.blocks[k], prof, error)) {
            p << "<p class=\"error\">No profile: ";
            p.text(error);
            p << ".</p></div>\n";
            continue;
        }
        const UserValue u{axes, axis};
        requested_table(p, prof, checks::linear_request(nums, k), u);
        axis_plot(p, prof, label);
        phase_table(p, prof, u);
        p << "</div>\n";
    }
    p << "</details>\n";
}

// -------------------------------------------------- other motion records --

enum class Kind { acc, pos, vel, time, ratio };

struct MotionLayout {
    int code;
    std::vector<const char*> head;  // names of the words after word 1, before the values
    size_t flags;                   // index of the variable flags word in the record's words
    std::vector<Kind> cycle;        // the values of one axis (or slave)
    bool slaves;                    // count the cycles by the slave mask (word 3), else word 2
    bool once;                      // one cycle whatever the mask
    unsigned bits;                  // the mask bits that select the cycles
    bool by_axis;                   // each set bit of the mask is an axis (bit 0: axis 1)
};

// The motion statements' records whose values are motion
// quantities, laid out as the statement table gives them; linear has a
// section of its own.
const MotionLayout* motion_layout(int code) {
    static const std::vector<MotionLayout> layouts = [] {
        std::vector<MotionLayout> v;
        for (const lang::RecordForm& f : lang::record_forms()) {
            const lang::Statement* s = lang::statement(f.statement);
            if (f.opcode != lang::kCommandOpcode || f.command == kLinearCommand || !s ||
                std::string(s->kind) != "motion")
                continue;
            bool known = false;
            for (const MotionLayout& m : v) known = known || m.code == f.command;
            if (known) continue;
            const lang::Layout& l = *f.layout;
            MotionLayout m{f.command, {}, 0, {}, false, false, 0xFF, false};
            bool after_flags = false, motion = false;
            auto kind_of = [&](const lang::Arg& a, Kind& k) {
                switch (lang::quantity_info(a.quantity).motion) {
                    case lang::Motion::acceleration:
                        k = Kind::acc;
                        return true;
                    case lang::Motion::position:
                        k = Kind::pos;
                        return true;
                    case lang::Motion::velocity:
                        k = Kind::vel;
                        return true;
                    case lang::Motion::time:
                        k = Kind::time;
                        return true;
                    case lang::Motion::ratio:
                        k = Kind::ratio;
                        return true;
                    case lang::Motion::voltage:
                    case lang::Motion::none:
                        break;
                }
                return false;
            };
            for (size_t i = 1; i < l.lead.size(); ++i) {
                const lang::Arg& a = l.lead[i];
                Kind k{};
                if (a.quantity == lang::Quantity::var_flags) {
                    m.flags = i;
                    after_flags = true;
                } else if (after_flags && kind_of(a, k)) {
                    m.cycle.push_back(k);
                    m.once = motion = true;
                } else if (!after_flags) {
                    m.head.push_back(a.name);
                }
            }
            for (const lang::Arg& a : l.group) {
                Kind k{};
                if (kind_of(a, k)) m.cycle.push_back(k), motion = true;
            }
            if (!motion || m.flags == 0) continue;
            m.slaves = l.repeat_by == 2;
            m.bits = l.repeat == lang::Repeat::axes ? 0xFu : 0xFFu;
            m.by_axis = l.repeat == lang::Repeat::axes || l.repeat == lang::Repeat::axes8;
            v.push_back(std::move(m));
        }
        return v;
    }();
    for (const MotionLayout& l : layouts)
        if (l.code == code) return &l;
    return nullptr;
}

// The values of a motion record: user units and controller units, one
// entry per value. Stops, saying so, where the record ends early.
void motion_values(const RecordInfo& rec, const MotionLayout& l, const ReportAxes& axes,
                   std::string& user, std::string& ctrl) {
    const std::vector<uint16_t>& w = rec.words;
    for (size_t i = 0; i < l.head.size(); ++i) {
        if (1 + i >= w.size()) break;
        ctrl += std::string(l.head[i]) + " " + int_str(w[1 + i]) + "; ";
    }
    if (l.flags >= w.size()) {
        user = "(the record ends before its values)";
        return;
    }
    const unsigned flags = w[l.flags];
    const int mask = l.slaves ? (w.size() > 2 ? w[2] & 0xF : 0) : (w.size() > 1 ? w[1] : 0);
    const int groups = l.once ? 1 : __builtin_popcount(static_cast<unsigned>(mask) & l.bits);
    size_t at = l.flags + 1;
    int value = 0;
    static const char* const kNames[] = {"a", "p", "v", "t", "ratio"};
    unsigned rest = static_cast<unsigned>(mask) & l.bits;
    for (int g = 0; g < groups; ++g) {
        // A cycle of a mask that selects axes belongs to the axis of its bit
        // (mask 6: axes 2 and 3), not to the cycle's place in the record.
        int axis = g + 1;
        if (l.by_axis && rest) {
            axis = __builtin_ctz(rest) + 1;
            rest &= rest - 1;
        }
        const std::string who = l.by_axis ? axes.label(axis) : "axis " + int_str(axis);
        user += (l.once ? "" : (g ? "; " : "") + (l.slaves ? "slave " + who : who) + ": ");
        ctrl += (l.once ? "" : (g ? "; " : "") + int_str(axis) + ": ");
        for (size_t k = 0; k < l.cycle.size(); ++k, ++value) {
            const Kind kind = l.cycle[k];
            const char* name = kNames[static_cast<int>(kind)];
            const std::string sep = k ? ", " : "";
            if (value < 16 && (flags >> value & 1u)) {
                if (at >= w.size()) {
                    user += sep + "(the record ends early)";
                    return;
                }
                user += sep + name + " = var" + int_str(w[at] + 1);
                ctrl += sep + "var index " + int_str(w[at]);
                ++at;
                continue;
            }
            const bool one_word = kind == Kind::acc || kind == Kind::ratio;
            if (at + (one_word ? 0 : 1) >= w.size()) {
                user += sep + "(the record ends early)";
                return;
            }
            if (kind == Kind::acc) {
                user += sep + "a = " + val(input_acceleration_per_s2(w[at])) + " counts/s²";
                ctrl += sep + int_str(w[at]);
            } else if (kind == Kind::ratio) {
                const int16_t r = static_cast<int16_t>(w[at]);
                user += sep + "ratio " + exact(r / 128.0);
                ctrl += sep + int_str(r);
            } else {
                const int32_t v = pair_at(w, at);
                ctrl += sep + int_str(v);
                if (kind == Kind::pos) user += sep + "p = " + int_str(v) + " counts";
                if (kind == Kind::vel) user += sep + "v = " + cps(v) + " counts/s";
                if (kind == Kind::time) user += sep + "t = " + val(v / kSamplesPerMs) + " ms";
            }
            at += one_word ? 1 : 2;
        }
    }
    if (at < w.size())
        user += " (and " + int_str(static_cast<long long>(w.size() - at)) + " more words)";
}

void motion_section(Page& p, const std::vector<const RecordInfo*>& recs, const ReportAxes& axes) {
    p << "<section id=\"motion\"><h2>Other motion statements</h2>\n";
    if (recs.empty()) {
        p << "<p>None.</p></section>\n";
        return;
    }
    p << "<p class=\"legend\">Velocities in counts/s (the controller's counts per 200 µs sample × "
         "65536), accelerations in counts/s² (the controller's counts per sample² × 32768), times "
         "in ms (the controller's samples), gear ratios as written (the controller's × 128).</p>"
         "<table class=\"motion\"><tr><th>Record</th><th>Statement</th><th>Where</th>"
         "<th>Values</th><th>As the controller receives them</th></tr>\n";
    for (const RecordInfo* r : recs) {
        const MotionLayout* l = motion_layout(r->words[0]);
        std::string user, ctrl;
        motion_values(*r, *l, axes, user, ctrl);
        p << "<tr>";
        cell(p, int_str(r->address), true);
        cell(p, "<code>" + html_escape(lang::command_name(r->words[0])) + "</code>");
        cell(p, "<code>" + html_escape(where(r->file, r->line)) + "</code>");
        cell(p, html_escape(user) + "<br/><code>" + html_escape(r->statement) + "</code>");
        cell(p, "<code>" + html_escape(ctrl) + "</code>");
        p << "</tr>\n";
    }
    p << "</table></section>\n";
}

}  // namespace

bool is_motion_command(int command_code) {
    return motion_layout(command_code) != nullptr;
}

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
                    if (c >= 0x20 || c == '\t' || c == '\n') out += static_cast<char>(c);
                    if (c == 0x7F) out.pop_back();
            }
            ++i;
            continue;
        }
        size_t n = utf8_sequence_length(text, i);
        if (n > 0) {
            // C1 controls (U+0080..U+009F) are not allowed in HTML text.
            if (!(n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0))
                out.append(text, i, n);
            i += n;
        } else {
            out += controller_char_utf8(c);
            ++i;
        }
    }
    return out;
}

std::string render_report(const CompileResult& r, const ReportOptions& o) {
    std::vector<const RecordInfo*> moves, other;
    for (const RecordInfo& rec : r.records) {
        if (is_linear(rec))
            moves.push_back(&rec);
        else if (rec.opcode == lang::kCommandOpcode && !rec.words.empty() &&
                 motion_layout(rec.words[0]))
            other.push_back(&rec);
    }
    // The checks' findings stand beside the compiler's messages, each also
    // on its move's panel.
    const std::vector<Diagnostic> diagnostics = diagnostics_and_findings(r);
    std::map<int, std::vector<const Diagnostic*>> by_record;
    for (const Diagnostic& d : diagnostics)
        if (d.record > 0) by_record[d.record].push_back(&d);
    std::map<int, const checks::Finding*> desync_of;
    for (const checks::Finding& f : r.findings)
        if (f.record > 0 && !f.axis_end_ms.empty()) desync_of.emplace(f.record, &f);

    const ReportAxes axes(o.project);
    const std::string title =
        o.title.empty() ? "Compile report" + (o.source.empty() ? "" : ": " + o.source) : o.title;
    Page p;
    p << "<!DOCTYPE html>\n<html lang=\"en\" xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
         "<meta charset=\"utf-8\"/><meta name=\"viewport\" content=\"width=device-width\"/><title>";
    p.text(title);
    p << "</title><style>" << kStyle << "</style></head>\n<body>" << kDefs << "\n<h1>";
    p.text(title);
    p << "</h1>\n<nav><a href=\"#summary\">Summary</a><a href=\"#map\">Program map</a>"
         "<a href=\"#timeline\">Program timeline</a>"
         "<a href=\"#moves\">Linear moves</a><a href=\"#motion\">Other motion statements</a>"
         "</nav>\n";
    summary(p, r, diagnostics, o, moves.size(), other.size());
    map_section(p, r);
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
        if (static_cast<int>(moves.size()) > o.open_panels)
            p << " Moves after the first " << int_str(o.open_panels) << " are collapsed"
              << (static_cast<int>(moves.size()) > o.drawn_panels && o.script
                      ? "; with more than " + int_str(o.drawn_panels) +
                            " moves their charts are drawn when a panel is opened (the JSON "
                            "export holds every decoded block)"
                      : std::string())
              << ".";
        p << "</p>\n<div id=\"controls\"></div>\n";
    }
    int index = 0;
    static const std::vector<const Diagnostic*> kNone;
    const std::vector<bool> in_data = timeline_data_moves(timelines, moves.size());
    const bool lazy = static_cast<int>(moves.size()) > o.drawn_panels && o.script;
    std::string rest;
    long long rest_count = 0;
    for (const RecordInfo* rec : moves) {
        ++index;
        auto it = by_record.find(rec->address);
        const std::vector<const Diagnostic*>& diags = it == by_record.end() ? kNone : it->second;
        if (lazy && !in_data[index] && diags.empty()) {
            // Beyond the moves the page carries: one line each, no panel.
            rest += move_summary(*rec, index, where(rec->file, rec->line), axes) + "\n";
            ++rest_count;
            continue;
        }
        if (lazy && index > o.open_panels) {
            Page items;
            for (const Diagnostic* d : diags) diagnostic_item(items, *d, false);
            p << lazy_move_panel(*rec, index, where(rec->file, rec->line), items.out, diags.size(),
                                 in_data[index], axes);
            continue;
        }
        auto desync = desync_of.find(rec->address);
        move_panel(p, *rec, index, index <= o.open_panels, diags,
                   desync == desync_of.end() ? nullptr : desync->second, axes);
    }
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
    if (o.script && !moves.empty()) p << "<script>//<![CDATA[" << kScript << "//]]></script>\n";
    if (o.script && !timelines.empty())
        p << "<script>//<![CDATA[" << timeline_script() << "//]]></script>\n";
    p << "</body></html>\n";
    return std::move(p.out);
}

}  // namespace tavoc
