/*
 * Turns the sampled profiles of a program's moves into SVG figures and tables of their path in a
 * plane of two axes. The entry point at the end picks the axis pairs and has one figure built per
 * pair. Each figure first samples and thins the moves that name both axes, then fits one box
 * around the points and the travel limits, and finally draws everything from that same list.
 * Curves go into a nested SVG whose units are counts, while grid, labels and stop marks use the
 * outer pixel coordinates, so both mappings have to describe the same box. Labels are escaped
 * once, near the top of the figure, and are pasted as they are after that.
 */
#include "report/path_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "report/numbers.h"
#include "report/report.h"

namespace tavoc {

using namespace numbers;

namespace {

// One decimal: the points' positions (the test compares within 1 count).
std::string d1(double v) {
    // A value that is not finite becomes 0.0, so no "nan" or "inf" gets into an SVG attribute.
    // Small negatives such as -0.04 would print as "-0.0" and are returned as "0".
    char buf[40];
    snprintf(buf, sizeof buf, "%.1f", std::isfinite(v) ? v : 0.0);
    return std::string(buf) == "-0.0" ? "0" : buf;
}

// Projects the point on the line and clamps the projection to the segment, so beyond an end the
// distance is to that end: for (0,0) to (10,0) and the point (12,0), u is 1.2, clamped to 1, and
// the result is 2. A segment of no length takes u = 0 and measures from its start, without
// dividing by zero.
double distance_to_segment(double px, double py, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    double u = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
    u = std::clamp(u, 0.0, 1.0);
    return std::hypot(px - (x0 + u * dx), py - (y0 + u * dy));
}

// Pixels of the outer drawing. The margins leave a plot area of 902 by 466, and the left and
// bottom ones hold the tick labels and axis titles.
constexpr double kWidth = 1000, kHeight = 520, kLeft = 84, kRight = 14, kTop = 14, kBottom = 40;

}  // namespace

// Samples both axes of a move on one common clock and keeps every step-th sample. The step is the
// largest of three lower bounds: 1, what the move's own point limit asks for, and what the limit
// for the whole view asks for.
std::vector<PathMove> path_moves(const ProgramTimeline& tl, int xa, int ya) {
    std::vector<PathMove> out;
    // All samples of the view, for one thinning over all of them.
    long total = 0;
    for (const TimelineEntry& e : tl.entries)
        if (e.kind == TimelineEntry::Kind::move)
            total +=
                std::lround(e.end_ms * kSamplesPerMs) - std::lround(e.start_ms * kSamplesPerMs);
    // Rounded up: 25000 samples in all give a step of at least 3. The total counts every move
    // entry, also those that do not name both axes, so it can thin more than the drawn moves alone
    // would need.
    const int least_step =
        static_cast<int>(std::max(1L, (total + kPathTotalPoints - 1) / kPathTotalPoints));
    for (const TimelineEntry& e : tl.entries) {
        if (e.kind != TimelineEntry::Kind::move) continue;
        if (out.size() == kPathMoves) break;
        // The position in `axes` is also the index into `profiles`, so the two lists must run
        // parallel. An axis that is not found gives the list's size, which is tested before any
        // profile is read.
        const auto ix = std::find(e.axes.begin(), e.axes.end(), xa) - e.axes.begin();
        const auto iy = std::find(e.axes.begin(), e.axes.end(), ya) - e.axes.begin();
        if (ix == static_cast<long>(e.axes.size()) || iy == static_cast<long>(e.axes.size()))
            continue;
        const Profile& px = e.profiles[ix];
        const Profile& py = e.profiles[iy];
        PathMove m;
        m.move = e.move;
        m.start_ms = e.start_ms;
        // A block is at most 2 x 65535 + 2^31 samples: counted in long long,
        // kept in an int (the planner writes no block near that long).
        auto samples_of = [](const Profile& prof) {
            // The cap at half the int range leaves room for the addition that rounds the step up
            // below.
            return static_cast<int>(
                std::min<long long>(std::llround(prof.total_ms * kSamplesPerMs), INT32_MAX / 2));
        };
        const int nx = samples_of(px), ny = samples_of(py);
        m.samples = std::max(nx, ny);
        // Rounded up as well: 1000 samples give (1000 + 399) / 400 = 3, hence points at 0, 3, …
        // 999 and 1000.
        m.step = std::max({1, (m.samples + kPathPoints - 1) / kPathPoints, least_step});
        // With blocks of equal length `first_done` stays -1, and that, not `stop_sample`, is what
        // the drawing code tests for "both end together".
        if (nx != ny) {
            m.stop_sample = std::min(nx, ny);
            m.first_done = nx < ny ? 0 : 1;
        }
        // The step is cut short at the last sample, so the end of the move is a point whatever the
        // step. A move of zero samples still gets one point, so the lists are not empty, and the
        // stop marks count on that when they take size - 1.
        for (int n = 0;; n = std::min(n + m.step, m.samples)) {
            // The time runs to the end of the longer block. For the shorter profile this goes past
            // its own end, and the held stretch of the path relies on what evaluate_profile
            // returns there.
            const double t = n / kSamplesPerMs;
            m.x.push_back(evaluate_profile(px, t).position);
            m.y.push_back(evaluate_profile(py, t).position);
            if (n == m.samples) break;
        }
        // The segment comes from the profiles' stated ends, not from the first and last samples,
        // so a difference between the two shows up in the deviation.
        m.x0 = px.start_position;
        m.y0 = py.start_position;
        m.x1 = px.end_position;
        m.y1 = py.end_position;
        // Taken over the kept points only, so the value depends on the step as well as on the
        // path.
        for (size_t i = 0; i < m.x.size(); ++i)
            m.deviation =
                std::max(m.deviation, distance_to_segment(m.x[i], m.y[i], m.x0, m.y0, m.x1, m.y1));
        out.push_back(std::move(m));
    }
    return out;
}

namespace {

// "axis 1 (X) (counts; 1 mm = 1000 counts)": the title of a plot's axis.
std::string axis_title(const ReportAxes& axes, int axis) {
    return html_escape(axes.label(axis)) + " (counts" +
           (axes.has_unit(axis) ? "; " + html_escape(axes.scale(axis)) : std::string()) + ")";
}

// Builds the complete figure element. `id` must be unique on the page. The order of drawing
// matters, as later SVG elements cover earlier ones: grid, frame, limits, bands, segments, paths,
// stop marks.
std::string path_figure(const ProgramTimeline& tl, int xa, int ya, const std::string& id,
                        const ReportAxes& axes) {
    const std::vector<PathMove> moves = path_moves(tl, xa, ya);
    const std::string xs = std::to_string(xa), ys = std::to_string(ya);
    const std::string xl = html_escape(axes.label(xa)), yl = html_escape(axes.label(ya));
    std::string p = "<figure class=\"path\" id=\"" + id + "\" data-axes=\"" + xs + "," + ys +
                    "\" data-label=\"" + xl + " across, " + yl + " up\"><figcaption>Path of " + xl +
                    " across and " + yl + " up, in counts</figcaption>\n";
    // Has to return before the box is computed: without points its bounds would stay infinite, and
    // the legend further down reads the first move.
    if (moves.empty())
        return p + "<p>No planned move names both " + xl + " and " + yl + ".</p></figure>\n";
    // The travel of the project file: the sides it gives of the box.
    const std::optional<double> limit[4] = {axes.min_position(xa), axes.max_position(xa),
                                            axes.min_position(ya), axes.max_position(ya)};
    // The data box, widened to the plot's proportions so both axes share
    // one scale (a circle stays round).
    double lo_x = INFINITY, hi_x = -INFINITY, lo_y = INFINITY, hi_y = -INFINITY;
    for (const PathMove& m : moves) {
        for (size_t i = 0; i < m.x.size(); ++i) {
            lo_x = std::min(lo_x, m.x[i]);
            hi_x = std::max(hi_x, m.x[i]);
            lo_y = std::min(lo_y, m.y[i]);
            hi_y = std::max(hi_y, m.y[i]);
        }
    }
    // The box is part of what is shown: the path is seen inside the travel.
    if (limit[0]) lo_x = std::min(lo_x, *limit[0]);
    if (limit[1]) hi_x = std::max(hi_x, *limit[1]);
    if (limit[2]) lo_y = std::min(lo_y, *limit[2]);
    if (limit[3]) hi_y = std::max(hi_y, *limit[3]);
    const double pw = kWidth - kLeft - kRight, ph = kHeight - kTop - kBottom;
    // At least one count each way, so a move that stands still or runs along one axis does not
    // lead to a division by zero.
    double dx = std::max(hi_x - lo_x, 1.0), dy = std::max(hi_y - lo_y, 1.0);
    // Leaves a margin of 4 % on each side, so that the outermost points and limit lines do not lie
    // on the frame.
    dx *= 1.08;
    dy *= 1.08;
    // Only the side that is too short grows. A box of 108 by 108 has ratio 1, less than 902 / 466,
    // so dx becomes about 209 and dy stays.
    if (dx / dy < pw / ph)
        dx = dy * pw / ph;
    else
        dy = dx * ph / pw;
    // The added room is split evenly around the middle of the data. After the widening pw / dx
    // equals ph / dy, which is why one scale serves both axes.
    const double cx = (lo_x + hi_x) / 2, cy = (lo_y + hi_y) / 2;
    const double x0 = cx - dx / 2, y0 = cy - dy / 2, scale = pw / dx;  // px per count
    auto sx = [&](double v) { return kLeft + (v - x0) * scale; };
    // SVG counts y downwards, so the lowest value y0 lands on the bottom edge, kTop + ph, and y0 +
    // dy on kTop.
    auto sy = [&](double v) { return kTop + ph - (v - y0) * scale; };

    p += "<svg class=\"path-plot\" viewBox=\"0 0 " + g(kWidth) + " " + g(kHeight) + "\" width=\"" +
         g(kWidth) + "\" height=\"" + g(kHeight) + "\" role=\"img\" aria-label=\"path of " + xl +
         " and " + yl + "\">";
    // One step for both axes, so the grid cells are square. It is chosen from the width, the
    // longer side of the plot.
    const double step = nice_step(dx / 8);
    // Ticks counted, not summed: a step too small to move a huge value on
    // must not loop for ever.
    for (int i = 0; i < 40; ++i) {
        // The first tick is the first multiple of the step at or above the left edge: with x0 =
        // -30 and a step of 50 it is 0, then 50, 100 and so on.
        const double t = std::ceil(x0 / step) * step + i * step;
        if (t > x0 + dx) break;
        p += "<line class=\"grid\" x1=\"" + g(sx(t), 6) + "\" x2=\"" + g(sx(t), 6) + "\" y1=\"" +
             g(kTop) + "\" y2=\"" + g(kTop + ph) + "\"/><text x=\"" + g(sx(t), 6) + "\" y=\"" +
             g(kTop + ph + 14) + "\" text-anchor=\"middle\">" + g(t, 6) + "</text>";
    }
    for (int i = 0; i < 40; ++i) {
        const double t = std::ceil(y0 / step) * step + i * step;
        if (t > y0 + dy) break;
        p += "<line class=\"grid\" x1=\"" + g(kLeft) + "\" x2=\"" + g(kLeft + pw) + "\" y1=\"" +
             g(sy(t), 6) + "\" y2=\"" + g(sy(t), 6) + "\"/><text x=\"" + g(kLeft - 4) + "\" y=\"" +
             g(sy(t) + 4, 6) + "\" text-anchor=\"end\">" + g(t, 6) + "</text>";
    }
    p += "<rect class=\"frame\" x=\"" + g(kLeft) + "\" y=\"" + g(kTop) + "\" width=\"" + g(pw) +
         "\" height=\"" + g(ph) + "\"/>";
    p += "<text x=\"" + g(kLeft + pw) + "\" y=\"" + g(kHeight - 4) + "\" text-anchor=\"end\">" +
         axis_title(axes, xa) + "</text><text x=\"12\" y=\"" + g(kTop + ph / 2) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 12 " + g(kTop + ph / 2) + ")\">" +
         axis_title(axes, ya) + "</text>";
    // The curves in counts: x across, y negated upwards.
    p += "<svg class=\"path-data\" x=\"" + g(kLeft) + "\" y=\"" + g(kTop) + "\" width=\"" + g(pw) +
         "\" height=\"" + g(ph) + "\" viewBox=\"" + g(x0, 10) + " " + g(-(y0 + dy), 10) + " " +
         g(dx, 10) + " " + g(dy, 10) + "\" preserveAspectRatio=\"none\">";
    // The box of the limits: each side the project file gives, as long as
    // the box (or the view, where the other axis has no limit that side).
    const bool boxed = limit[0] || limit[1] || limit[2] || limit[3];
    if (boxed) {
        // A side without a limit falls back to the edge of the view, so the lines that are drawn
        // run right to the frame there.
        const double bx0 = limit[0].value_or(x0), bx1 = limit[1].value_or(x0 + dx);
        const double by0 = limit[2].value_or(y0), by1 = limit[3].value_or(y0 + dy);
        const char* const what[4] = {"least position of ", "largest position of ",
                                     "least position of ", "largest position of "};
        p += "<g class=\"path-limits\">";
        for (int s = 0; s < 4; ++s) {
            if (!limit[s]) continue;
            // The four limits are ordered min x, max x, min y, max y. So s < 2 picks the axis
            // here, and s % 2 picks min or max for the attribute below; a change of the order must
            // be made in all three places.
            const bool vertical = s < 2;  // a limit of the x axis is a vertical side
            const double x1 = vertical ? *limit[s] : bx0, x2 = vertical ? *limit[s] : bx1;
            const double y1 = vertical ? by0 : *limit[s], y2 = vertical ? by1 : *limit[s];
            p += "<line data-limit=\"" + std::string(s % 2 ? "max" : "min") + "\" data-axis=\"" +
                 (vertical ? xs : ys) + "\" x1=\"" + g(x1, 10) + "\" y1=\"" + g(-y1, 10) +
                 "\" x2=\"" + g(x2, 10) + "\" y2=\"" + g(-y2, 10) + "\"><title>" + what[s] +
                 (vertical ? xl : yl) + " in the project file: " + g(*limit[s], 10) +
                 " counts</title></line>";
        }
        p += "</g>";
    }
    // The stroke width is in counts, as the nested SVG's units are, and is laid half on each side
    // of the segment: a deviation of 3 gives a width of 6. The deviation times the scale is in
    // pixels, so at 0.01 pixels per count a band needs 50 counts to appear.
    for (const PathMove& m : moves)
        if (m.deviation * scale >= 0.5)
            p += "<line class=\"path-band\" x1=\"" + d1(m.x0) + "\" y1=\"" + d1(-m.y0) +
                 "\" x2=\"" + d1(m.x1) + "\" y2=\"" + d1(-m.y1) + "\" stroke-width=\"" +
                 g(2 * m.deviation, 6) + "\"><title>move " + std::to_string(m.move) + ": within " +
                 g(m.deviation, 4) + " counts of its straight segment</title></line>";
    // A segment the path does not leave by half a pixel lies under it: not
    // drawn (on a program of a thousand such moves, a thousand lines less).
    for (const PathMove& m : moves)
        if (m.deviation * scale >= 0.5)
            p += "<line class=\"path-segment\" x1=\"" + d1(m.x0) + "\" y1=\"" + d1(-m.y0) +
                 "\" x2=\"" + d1(m.x1) + "\" y2=\"" + d1(-m.y1) + "\"/>";
    for (const PathMove& m : moves) {
        // Up to the first axis's end solid, the rest (one axis held) dashed.
        const size_t split =
            m.first_done < 0
                ? m.x.size()
                : std::min(m.x.size(), static_cast<size_t>(m.stop_sample / m.step + 1));
        // The point at index split - 1 goes into both strings, so the dashed line starts where the
        // solid one stops. With a step of 3 and a stop at sample 10, split is 10 / 3 + 1 = 4:
        // samples 0, 3, 6 and 9 are solid, and the dashed part begins at 9.
        std::string solid, held;
        for (size_t i = 0; i < m.x.size(); ++i) {
            const std::string pt = d1(m.x[i]) + "," + d1(-m.y[i]) + " ";
            if (i < split) solid += pt;
            if (i + 1 >= split) held += pt;
        }
        // Step and sample count let a reader of the element get the time back: point i is sample i
        // × step, except the last, which is the sample count itself.
        p += "<polyline class=\"path-samples\" data-move=\"" + std::to_string(m.move) +
             "\" data-axes=\"" + xs + "," + ys + "\" data-step=\"" + std::to_string(m.step) +
             "\" data-samples=\"" + std::to_string(m.samples) + "\" points=\"" + solid +
             "\"><title>move " + std::to_string(m.move) + "</title></polyline>";
        // When no point lies after the split, the held string has a single point and there is no
        // line to draw.
        if (m.first_done >= 0 && split < m.x.size())
            p += "<polyline class=\"path-held\" points=\"" + held + "\"/>";
    }
    p += "</svg>";
    // Stop points, in the outer coordinates so that they keep their size.
    for (const PathMove& m : moves) {
        if (m.first_done < 0) continue;
        // The last kept point at or before the stop, the same one at which the dashed line starts.
        // On a thinned move the circle can thus sit up to a step early, while its title gives the
        // time from the exact sample.
        const size_t i = std::min(m.x.size() - 1, static_cast<size_t>(m.stop_sample / m.step));
        const std::string& who = m.first_done == 0 ? xl : yl;
        p += "<g class=\"path-stop\"><circle cx=\"" + g(sx(m.x[i]), 6) + "\" cy=\"" +
             g(sy(m.y[i]), 6) + "\" r=\"5\"/><text x=\"" + g(sx(m.x[i]) + 8, 6) + "\" y=\"" +
             g(sy(m.y[i]) - 6, 6) + "\">" + who + " ends</text><title>move " +
             std::to_string(m.move) + ": " + who + " reaches its end at " +
             g(m.stop_sample / kSamplesPerMs, 6) + " ms, the other at " +
             g(m.samples / kSamplesPerMs, 6) + " ms</title></g>";
    }
    p += "</svg>\n<p class=\"legend\">Blue: the planned path, one point every " +
         std::string(moves.front().step == 1 ? "servo sample" : "few servo samples") +
         " (200 µs; the table gives the step of each move); grey: the straight segment from "
         "each move's start to its end, where the path leaves it; shaded: the band of its largest "
         "deviation. Where one "
         "axis reaches the end of its block first (a circle), the rest is dashed: that axis is "
         "drawn held at its end position, which the record does not state." +
         (boxed ? std::string(" Red dashed: the travel limits of the project file "
                              "(min_position, max_position).")
                : std::string()) +
         "</p>\n";
    if (moves.size() == kPathMoves)
        p += "<p class=\"note\">The first " + std::to_string(kPathMoves) +
             " moves of the program in the plane are drawn.</p>\n";
    p += "<table class=\"path-moves\"><tr><th>Move</th><th>From (ms)</th><th>Samples</th>"
         "<th>Point every</th><th>Start → end (counts)</th><th>Largest deviation "
         "(counts)</th><th>Axes ending first</th></tr>\n";
    // The same in the user's units where the project file gives them; the
    // deviation, a distance in the plane, only where both axes share a unit
    // and a scale.
    const bool ux = axes.has_unit(xa), uy = axes.has_unit(ya);
    // To the tenth of a count, as the counts beside them.
    auto user = [&](int axis, double counts) {
        // Enough decimals to show a tenth of a count: 1000 counts per unit give log10(10000) = 4.
        // The small subtraction keeps a logarithm that comes out a hair above a whole number from
        // being rounded up to one more decimal.
        const int decimals = std::clamp(
            static_cast<int>(std::ceil(std::log10(axes.counts_per_unit(axis) * 10) - 1e-9)), 0, 9);
        return num(axes.user(axis, counts), decimals) + " " + html_escape(axes.unit(axis));
    };
    // An axis without a unit gets a dash, so `user` is not called for it and its logarithm is not
    // taken of a missing scale.
    auto user_point = [&](double x, double y) {
        return "(" + (ux ? user(xa, x) : "—") + ", " + (uy ? user(ya, y) : "—") + ")";
    };
    const bool same_unit = ux && uy && axes.unit(xa) == axes.unit(ya) &&
                           axes.counts_per_unit(xa) == axes.counts_per_unit(ya);
    for (const PathMove& m : moves) {
        // The distance from the start of the vector is the row number, which works only while the
        // loop variable is a reference. The limit holds for the table alone; the plot above keeps
        // all its moves.
        if (&m - moves.data() == 200) {
            p += "<tr><td colspan=\"7\">… and " + std::to_string(moves.size() - 200) +
                 " more moves</td></tr>\n";
            break;
        }
        p += "<tr><td><a href=\"#move-" + std::to_string(m.move) + "\">move " +
             std::to_string(m.move) + "</a></td><td class=\"n\">" + g(m.start_ms, 8) +
             "</td><td class=\"n\">" + std::to_string(m.samples) + "</td><td class=\"n\">" +
             std::to_string(m.step) + "</td><td>(" + d1(m.x0) + ", " + d1(m.y0) + ") → (" +
             d1(m.x1) + ", " + d1(m.y1) + ")" +
             (ux || uy ? "<br/><span class=\"user\">" + user_point(m.x0, m.y0) + " → " +
                             user_point(m.x1, m.y1) + "</span>"
                       : std::string()) +
             "</td><td class=\"n\">" + d1(m.deviation) +
             (same_unit ? " <span class=\"user\">(" + user(xa, m.deviation) + ")</span>"
                        : std::string()) +
             "</td><td>" +
             (m.first_done < 0 ? std::string("—")
                               : (m.first_done == 0 ? xl : yl) + " at " +
                                     g(m.stop_sample / kSamplesPerMs, 6) + " ms") +
             "</td></tr>\n";
    }
    return p + "</table></figure>\n";
}

}  // namespace

// `view` goes into every figure id, so each call on a page needs its own number. Each pair samples
// the timeline anew through path_figure, so the cost grows with the number of pairs as well as
// with the moves; a timeline of exactly two axes gets just the main figure.
std::string render_path_view(const ProgramTimeline& tl, int view, const ReportAxes& axes) {
    if (tl.axes.size() < 2) return "";
    const std::string id = "path-" + std::to_string(view);
    std::string p = "<div class=\"path-views\"><div class=\"path-tools\"></div>" +
                    path_figure(tl, tl.axes[0], tl.axes[1], id, axes);
    // The other pairs of a program of three or four axes, drawn when it is
    // not large.
    if (tl.axes.size() > 2 && tl.moves <= kPairsUpToMoves)
        for (size_t i = 0; i < tl.axes.size(); ++i)
            for (size_t j = i + 1; j < tl.axes.size(); ++j) {
                // This pair is already drawn above, outside the panels. With four axes there are
                // six pairs, so five panels follow.
                if (i == 0 && j == 1) continue;
                // The ids are built from axis numbers, not from places in the list: axes 1 and 3
                // in view 2 give "path-2-1-3".
                const std::string a = std::to_string(tl.axes[i]), b = std::to_string(tl.axes[j]);
                p += "<details class=\"path-pair\"><summary>Path of " +
                     html_escape(axes.label(tl.axes[i])) + " and " +
                     html_escape(axes.label(tl.axes[j])) + "</summary>" +
                     path_figure(tl, tl.axes[i], tl.axes[j], id + "-" + a + "-" + b, axes) +
                     "</details>\n";
            }
    else if (tl.axes.size() > 2)
        p += "<p class=\"note\">With more than " + std::to_string(kPairsUpToMoves) +
             " moves the page carries the first two axes only; the page's script draws another "
             "pair when it is chosen, and the CSV export holds every axis.</p>\n";
    return p + "</div>\n";
}

}  // namespace tavoc
