/*
 * Writes the motion profiles of program timelines as CSV, one row per sample and axis of a move.
 * Each profile is evaluated at evenly spaced times, and the values appear in counts and, where
 * ReportAxes knows a unit, in that unit as well. Timeline entries other than moves are skipped.
 */
#include "report/export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavoc {

namespace {

std::string csv_text(const std::string& s) {
    // Text is quoted only if it holds a comma, quote or line break; inner quotes are doubled, so
    // a"b becomes "a""b".
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void number(std::string& out, double v, int digits) {
    char buf[40];
    // An infinity or nan is written as 0, which keeps the column numeric.
    snprintf(buf, sizeof buf, "%.*g", digits, std::isfinite(v) ? v : 0.0);
    out += buf;
}

}  // namespace

std::string profiles_csv(const std::vector<ProgramTimeline>& timelines, const ReportAxes& axes,
                         int every) {
    // At least 1, as a step of 0 would keep the sample loop at n = 0.
    const long step = std::max(every, 1);
    std::string out =
        "program,move,record,file,line,axis,t_ms,move_t_ms,position,velocity,acceleration,jerk,"
        "axis_name,user_unit,position_user,velocity_user,acceleration_user,jerk_user\n";
    for (const ProgramTimeline& tl : timelines)
        for (const TimelineEntry& e : tl.entries) {
            if (e.kind != TimelineEntry::Kind::move) continue;
            const std::string head = csv_text(tl.name) + "," + std::to_string(e.move) + "," +
                                     std::to_string(e.record->address) + "," +
                                     csv_text(e.record->file) + "," +
                                     std::to_string(e.record->line) + ",";
            for (size_t k = 0; k < e.axes.size(); ++k) {
                const int axis = e.axes[k];
                const bool unit = axes.has_unit(axis);
                const std::string named =
                    "," + csv_text(axes.name(axis)) + "," + csv_text(axes.unit(axis));
                const Profile& p = e.profiles[k];
                const long samples = std::lround(p.total_ms * kSamplesPerMs);
                // The step is cut at the last sample, so the end of the profile is included: 10
                // samples with a step of 4 give n = 0, 4, 8, 10. A profile of length 0 gives one
                // row.
                for (long n = 0;; n = std::min(n + step, samples)) {
                    const double t = n / kSamplesPerMs;
                    const ProfilePoint s = evaluate_profile(p, t);
                    out += head + std::to_string(axis) + ",";
                    number(out, e.start_ms + t, 10);
                    out += ",";
                    number(out, t, 10);
                    const double values[] = {s.position, s.velocity, s.acceleration, s.jerk};
                    for (double v : values) {
                        out += ",";
                        number(out, v, 10);
                    }
                    out += named;
                    for (double v : values) {
                        out += ",";
                        // Without a unit the field stays empty but its comma is written, so the
                        // columns stay aligned.
                        if (unit) number(out, axes.user(axis, v), 10);
                    }
                    out += "\n";
                    if (n == samples) break;
                }
            }
        }
    return out;
}

}  // namespace tavoc
