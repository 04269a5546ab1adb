/*
 * Writes one move as a collapsible HTML panel, straight into the page in reading order. move_panel
 * decodes the record once, then computes a Profile per axis block; the value table, the SVG charts
 * and the phase table are all drawn from that same Profile, so their figures agree. The charts
 * share one time scale and differ only in their value scale and vertical offset. Each helper
 * closes the elements it opens, which keeps the nesting right when an axis has no profile and is
 * skipped.
 */
#include "report/move_panel.h"

#include <algorithm>
#include <cmath>

#include "checks/arguments.h"
#include "checks/profile.h"
#include "report/numbers.h"
#include "report/records.h"

namespace tavoc {

using namespace numbers;

namespace {

// --------------------------------------------------------------- plots --

struct Scale {
    double lo = 0, hi = 1, step = 1;
    std::vector<double> ticks;
};

// The plotted range: the data with 5 % to spare, ticks at the multiples of
// a 1-2-5 step inside it.
Scale make_scale(double lo, double hi, int target) {
    // Without points the caller's range is still +infinity to -infinity; it becomes 0 to 0 here
    // and is widened below.
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
    // A flat series would give a range of zero and a division by zero in Chart::py. A constant 500
    // is widened to 450..550, a constant 0 to -1..1.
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
    // Starts at the first multiple of the step inside the range: 0..100 with a target of 4 is
    // padded to -5..105, gets step 50 and ticks 0, 50, 100. The cap of 40 ends the loop even if
    // adding the step no longer changes t. Values next to zero are set to 0, so neither a rounding
    // remainder nor -0 is labelled.
    for (double t = std::ceil(s.lo / s.step) * s.step; t <= s.hi && s.ticks.size() < 40;
         t += s.step)
        s.ticks.push_back(std::fabs(t) < s.step * 1e-9 ? 0 : t);
    return s;
}

std::string tick_label(double v, double step) {
    // As many decimals as the step needs: 0.05 gives 2, 0.1 gives 1, 50 gives 0. The 1e-9 keeps a
    // power of ten whose logarithm comes out slightly low from gaining a decimal.
    int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    if (std::fabs(v) >= 1e7 || (v != 0 && std::fabs(v) < 1e-4)) return g(v, 3);
    return num(v, decimals);
}

// Geometry of the three charts of one axis.
constexpr double kWidth = 720, kLeft = 84, kRight = 14, kTop = 22, kChart = 112, kGap = 34;

// Maps time and value to SVG coordinates. SVG's y grows downward, so py subtracts from the chart's
// bottom edge. Both scales need hi above lo. With x from 0 to 40 ms, 10 ms lies a quarter along
// the 622 units of plot width, at 84 + 155.5 = 239.5.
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

// The order must match the names, units, lo and hi arrays of axis_plot, which casts its chart
// index to this type.
enum class Series { position, velocity, acceleration };

// The series as SVG path data, exact per phase: the position is a cubic
// (a cubic Bézier from its end values and slopes), the velocity a quadratic,
// the acceleration a straight line.
std::string series_path(const Profile& prof, const Chart& c, Series s) {
    std::string d;
    for (const Phase& ph : prof.phases) {
        const double h = ph.end_ms - ph.start_ms;
        // Slopes are per second while phase times are in ms; control points computed with h would
        // be a thousand times too far off.
        const double hs = h / 1000.0;  // seconds
        std::string start;
        if (s == Series::position) {
            start = pt(c.px(ph.start_ms), c.py(ph.p0));
            // Later phases continue with a line instead of a new start, so the series stays one
            // path. Where the acceleration jumps between phases, this line draws the vertical
            // step.
            d += (d.empty() ? "M" : "L") + start;
            // The inner control points lie a third of the phase from each end, along the slope
            // there. At 3000 counts/s over 20 ms, the first is 20 counts above p0.
            d += "C" + pt(c.px(ph.start_ms + h / 3), c.py(ph.p0 + ph.v0 * hs / 3)) + " " +
                 pt(c.px(ph.end_ms - h / 3), c.py(ph.p1 - ph.v1 * hs / 3)) + " " +
                 pt(c.px(ph.end_ms), c.py(ph.p1));
        } else if (s == Series::velocity) {
            d += (d.empty() ? "M" : "L") + pt(c.px(ph.start_ms), c.py(ph.v0));
            // The single control point of a quadratic is where its end tangents meet, at half the
            // phase, so the start slope a0 is enough to place it.
            d += "Q" + pt(c.px(ph.start_ms + h / 2), c.py(ph.v0 + ph.a0 * hs / 2)) + " " +
                 pt(c.px(ph.end_ms), c.py(ph.v1));
        } else {
            d += (d.empty() ? "M" : "L") + pt(c.px(ph.start_ms), c.py(ph.a0));
            d += "L" + pt(c.px(ph.end_ms), c.py(ph.a1));
        }
    }
    return d;
}

// Draws the three charts of one axis in a single SVG. SVG paints in document order: the phase
// bands come first, then each chart's grid, zero line and frame, and the series last, so that
// nothing of its own chart covers it.
void axis_plot(Page& p, const Profile& prof, const std::string& label) {
    const char* names[] = {"position", "velocity", "acceleration"};
    const char* units[] = {"counts", "counts/s", "counts/s²"};
    // Velocity and acceleration start from 0, so their charts include zero; the position starts
    // from an empty range and is fitted to the data alone.
    double lo[3] = {INFINITY, 0, 0}, hi[3] = {-INFINITY, 0, 0};
    for (const ProfilePoint& q : prof.points) {
        const double v[3] = {q.position, q.velocity, q.acceleration};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v[i]);
            hi[i] = std::max(hi[i], v[i]);
        }
    }
    // A point holds one acceleration, but two phases can meet with different ones. The path is
    // drawn from the phases' end values, so these must be inside the range too.
    for (const Phase& ph : prof.phases) {
        lo[2] = std::min({lo[2], ph.a0, ph.a1});
        hi[2] = std::max({hi[2], ph.a0, ph.a1});
    }
    // A move of no duration gets an axis of 1 ms, which keeps Chart::px from dividing by zero.
    Scale x = make_scale(0, prof.total_ms > 0 ? prof.total_ms : 1, 8);
    x.lo = 0;  // time from the start of the move to its end, no margin
    x.hi = prof.total_ms > 0 ? prof.total_ms : 1;
    // The ticks were chosen with the 5 % margin still in place. A move of 39 ms has ticks every 5
    // ms up to 40, and the one at 40 would now fall outside the frame.
    std::erase_if(x.ticks, [&](double t) { return t < x.lo || t > x.hi * (1 + 1e-9); });
    const double height = kTop + 3 * (kChart + kGap);
    p << "<svg class=\"profile\" viewBox=\"0 0 " << num(kWidth) << " " << num(height)
      << "\" width=\"" << num(kWidth) << "\" height=\"" << num(height)
      << "\" role=\"img\" aria-label=\"";
    p.text(label);
    p << ": position, velocity and acceleration against time\">";
    // Serves the bands for its time scale only; its value scale is reused for the first chart
    // below.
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
        // Labels have to fit their band: the full tag from 70 units, a letter from 12, nothing
        // below. In a move of 40 ms, a phase of 5 ms is about 78 units wide and gets the tag, one
        // of 4 ms about 62 and gets the letter.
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
        // The position's zero is an ordinary grid value; for the other two the line separates the
        // directions.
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

// A value of one axis in the user's unit, " (12.5 mm)", beside its counts;
// "" where the project file gives the axis no unit.
struct UserValue {
    // Holds a reference, so the ReportAxes must outlive it. per_s is the power of seconds in the
    // unit: the calls pass 0 for positions, 1 for velocities, 2 for accelerations and 3 for jerk.
    const ReportAxes& axes;
    int axis;
    std::string operator()(double counts, int per_s) const {
        if (!axes.has_unit(axis)) return "";
        return " (" + val(axes.user(axis, counts)) + " " + axes.unit(axis, per_s) + ")";
    }
};

// Sets the numbers of the statement beside those of the computed profile and the raw words of the
// record. When the request could not be read (rq.ok false), its column shows dashes and the rest
// is still written. Requested velocities are in the record's velocity units and need converting;
// those of the profile are in counts/s already.
void requested_table(Page& p, const Profile& prof, const checks::LinearRequest& rq,
                     const UserValue& u) {
    const AxisBlock& b = prof.block;
    const std::string dash = "—";
    p << "<table class=\"plan\"><tr><th>Quantity</th><th>Requested</th><th>Planned</th>"
         "<th>In the record (controller units)</th></tr>\n";
    auto row = [&](const char* q, const std::string& req, const std::string& plan,
                   const std::string& rec) {
        p << "<tr><th>" << q << "</th>";
        p.cell(req, true);
        p.cell(plan, true);
        p.cell(rec);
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
    // A requested T of 0 means that the time follows from the distance, so it is spelled out
    // instead of shown as a duration.
    row("time T (ms)",
        rq.ok ? (rq.t == 0 ? "0 (from the distance)" : val(rq.t / kSamplesPerMs)) : dash,
        val(planned_samples / kSamplesPerMs),
        "TS = " + int_str(b.ts) + ", TL = " + int_str(b.tl) + " samples");
    // The limit as written, and as the planner uses it: truncated to whole
    // units of counts/sample^2 / 32768.
    std::string limit = rq.ok ? val(input_acceleration_per_s2(rq.a)) : dash;
    // A limit of 2.7 gets a second figure for the 2 that is used; a whole number gets none.
    if (rq.ok && std::trunc(rq.a) != rq.a)
        limit += ", truncated " + val(input_acceleration_per_s2(std::trunc(rq.a)));
    // Only a single-phase move with T of 0 is marked as not using its limit.
    if (rq.ok) limit += rq.t == 0 && !b.scurve ? " (not used)" : " limit";
    row("acceleration (counts/s²)", limit,
        val(acceleration_per_s2(b.acc)) + u(acceleration_per_s2(b.acc), 2) + " peak",
        "A = " + int_str(b.acc));
    if (b.scurve) {
        // The drawn jerk comes from the first phase. The last column also converts the J word,
        // since the two can differ by rounding.
        const double jerk = prof.phases.empty() ? 0 : prof.phases.front().jerk;
        row("jerk (counts/s³)", dash, val(jerk) + u(jerk, 3) + " (A / TS)",
            "J = " + int_str(b.jerk) + " (" + val(prof.jerk_from_word) + " counts/s³)");
        row("after the first jerk phase", dash,
            cps(b.va) + " counts/s at " + num(b.ts / kSamplesPerMs, 1) + " ms",
            "Va = " + int_str(b.va) + ", Pa = " + int_str(b.pa));
        // The last jerk phase begins after TS + TL samples: 50 and 100 make 150 samples, 30.0 ms.
        // The cast makes the sum a double, so large words cannot overflow an integer.
        row("before the last jerk phase", dash,
            cps(b.vb) + " counts/s at " +
                num((static_cast<double>(b.ts) + b.tl) / kSamplesPerMs, 1) + " ms",
            "Vb = " + int_str(b.vb) + ", Pb = " + int_str(b.pb));
    }
    p << "</table>\n";
    // How the drawn end meets the record (see the profile's rounding bound).
    p << "<p class=\"note\">";
    // An S-curve is judged by how far its end lies from P1. A single phase is fixed at P1, so its
    // deviation shows at the start instead and needs the request to be measured.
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
    // The period is added here, so the notes come without one.
    for (const std::string& n : prof.notes) p << " " << html_escape(n) << ".";
    p << "</p>\n";
}

void phase_table(Page& p, const Profile& prof, const UserValue& u) {
    p << "<table class=\"phases\"><tr><th>Phase</th><th>From (ms)</th><th>To (ms)</th>"
         "<th>Samples</th><th>Velocity at the end (counts/s)</th>"
         "<th>Acceleration (counts/s²)</th><th>Position at the end (counts)</th></tr>\n";
    for (const Phase& ph : prof.phases) {
        p << "<tr>";
        p.cell(phase_name(ph.kind));
        p.cell(num(ph.start_ms, 1), true);
        p.cell(num(ph.end_ms, 1), true);
        p.cell(int_str(ph.end_sample - ph.start_sample), true);
        p.cell(val(ph.v1) + u(ph.v1, 1), true);
        // A phase of constant acceleration shows one value, a jerk phase its start and end.
        p.cell(ph.a0 == ph.a1 ? val(ph.a0) : val(ph.a0) + " → " + val(ph.a1), true);
        p.cell(val(ph.p1) + u(ph.p1, 0), true);
        p << "</tr>\n";
    }
    p << "</table>\n";
}

// Where each axis of a desynchronised move ends: one bar per axis over the
// time of the longest.
void axis_ends(Page& p, const checks::Finding& f, const ReportAxes& axes) {
    double longest = 0;
    for (const auto& [axis, ms] : f.axis_end_ms) longest = std::max(longest, ms);
    // Also keeps the bar width below from dividing by zero.
    if (longest <= 0) return;
    // Hides the charts' kLeft of 84 inside this function; the bars need more room for the axis
    // labels.
    constexpr double kLeft = 110, kBar = 400, kRow = 18;
    const double height = kRow * static_cast<double>(f.axis_end_ms.size()) + 6;
    p << "<svg class=\"ends\" viewBox=\"0 0 " << num(kLeft + kBar + 110) << " " << num(height)
      << "\" width=\"" << num(kLeft + kBar + 110) << "\" height=\"" << num(height)
      << "\" role=\"img\"><title>Where each axis of the move ends</title>";
    double y = 4;
    for (const auto& [axis, ms] : f.axis_end_ms) {
        // The longest axis fills the 400 units. Beside one of 40 ms, an axis of 30 ms gets 300
        // units and the red of those that end early.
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

}  // namespace

void move_panel(Page& p, const RecordInfo& rec, int index, bool open,
                const std::vector<const Diagnostic*>& diags, const checks::Finding* desync,
                const ReportAxes& axes) {
    LinearRecord lin;
    std::string error;
    // A failed decode does not end the panel: the message is written further down, and the blocks
    // that lin holds are still shown after it.
    const bool whole = decode_linear(rec.words, lin, error);
    double total_ms = 0;
    // The axis that takes longest sets the time: blocks of 200 and 150 samples give 40 and 30 ms,
    // and the summary shows 40.0.
    for (const AxisBlock& b : lin.blocks) total_ms = std::max(total_ms, (2.0 * b.ts + b.tl) / 5);
    p << "<details class=\"move\" id=\"move-" << int_str(index) << "\""
      << (open ? " open=\"open\"" : "") << "><summary>Move " << int_str(index) << " · ";
    p.text(source_place(rec.file, rec.line));
    p << " · record " << int_str(rec.address) << " · axes ";
    p.text(axes.list(lin.axes));
    p << " · " << num(total_ms, 1) << " ms";
    if (!diags.empty()) {
        // One diagnostic of another severity changes the wording for all: a warning and a note
        // read as "2 messages".
        const bool warnings = std::all_of(diags.begin(), diags.end(), [](const Diagnostic* d) {
            return d->severity == Severity::warning;
        });
        p << " · " << int_str(static_cast<long long>(diags.size()))
          << (warnings ? (diags.size() == 1 ? " warning" : " warnings")
                       : (diags.size() == 1 ? " message" : " messages"));
    }
    p << "</summary>\n<p><code>";
    p.text(source_place(rec.file, rec.line));
    p << "</code> ";
    // The source text is known only through the diagnostics; the last one that carries a line
    // wins. Without any, the compiled statement stands alone.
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
        // The place is left out of each item, since the panel already names it.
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
    // Blocks, axes and the requests of the statement are matched by position k, so lin.axes must
    // have an entry for each block.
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
        // Closes the axis's div before moving on, so the remaining axes still appear in a
        // well-formed panel.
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

}  // namespace tavoc
