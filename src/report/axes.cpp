/*
 * Answers the report's questions about an axis from a copy of the project's axis settings. The
 * lookups go through settings(), which turns an axis number outside 1 to 4 into null, so they fall
 * back to an empty text, no limit or plain counts. has_unit() decides for unit(), scale() and the
 * conversions whether a user unit applies.
 */
#include "report/axes.h"

#include <cmath>
#include <cstdio>

namespace tavoc {

ReportAxes::ReportAxes(const tavo::Project* project) {
    // Copied, so the project need not outlive this object; a null project leaves the settings
    // empty.
    if (project) axes_ = project->axes;
}

const tavo::AxisSettings* ReportAxes::settings(int axis) const {
    if (axis < 1 || axis > static_cast<int>(axes_.size())) return nullptr;
    return &axes_[static_cast<size_t>(axis - 1)];
}

std::string ReportAxes::name(int axis) const {
    const tavo::AxisSettings* a = settings(axis);
    return a && a->name ? *a->name : std::string();
}

std::string ReportAxes::label(int axis, bool capital) const {
    const std::string n = name(axis);
    return (capital ? "Axis " : "axis ") + std::to_string(axis) + (n.empty() ? "" : " (" + n + ")");
}

std::string ReportAxes::list(const std::vector<int>& axes) const {
    std::string out;
    for (int axis : axes) {
        const std::string n = name(axis);
        out += (out.empty() ? "" : ", ") + std::to_string(axis) + (n.empty() ? "" : " (" + n + ")");
    }
    return out;
}

bool ReportAxes::has_unit(int axis) const {
    const tavo::AxisSettings* a = settings(axis);
    // A unit without its factor, or a factor without a unit, does not count.
    return a && a->unit && !a->unit->empty() && a->counts_per_unit && *a->counts_per_unit > 0;
}

std::string ReportAxes::unit(int axis, int per_s) const {
    if (!has_unit(axis)) return "";
    static const char* const kPer[] = {"", "/s", "/s²", "/s³"};
    // A power outside 0 to 3 gets no suffix.
    return *settings(axis)->unit + kPer[per_s < 0 || per_s > 3 ? 0 : per_s];
}

double ReportAxes::counts_per_unit(int axis) const {
    return has_unit(axis) ? *settings(axis)->counts_per_unit : 1.0;
}

double ReportAxes::user(int axis, double counts) const {
    // With 1000 counts per unit, 5000 counts give 5; without a unit the divisor is 1.
    return counts / counts_per_unit(axis);
}

std::string ReportAxes::scale(int axis) const {
    if (!has_unit(axis)) return "";
    char buf[48];
    snprintf(buf, sizeof buf, "%.10g", counts_per_unit(axis));
    return "1 " + unit(axis) + " = " + buf + " counts";
}

std::optional<double> ReportAxes::min_position(int axis) const {
    const tavo::AxisSettings* a = settings(axis);
    return a ? a->min_position : std::nullopt;
}

std::optional<double> ReportAxes::max_position(int axis) const {
    const tavo::AxisSettings* a = settings(axis);
    return a ? a->max_position : std::nullopt;
}

}  // namespace tavoc
