// The machine's axes as the project file names them, for every panel, chart
// and table of the report: "axis 1 (X)" where [axis.1] has a name, and a
// value in the user's unit beside its counts where it has a unit and its
// counts per unit. Without a project file, or for an axis it leaves out,
// everything stays in counts under the axis number.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "project/project.h"

namespace tavoc {

class ReportAxes {
  public:
    ReportAxes() = default;
    explicit ReportAxes(const tavo::Project* project);

    // "X", or "" when the project file names no axis `axis` (1..4).
    std::string name(int axis) const;
    // "axis 1 (X)" or "axis 1"; `capital`: "Axis 1 (X)".
    std::string label(int axis, bool capital = false) const;
    // "1 (X), 2 (Y)": the axes of a move.
    std::string list(const std::vector<int>& axes) const;
    // True when values of the axis can be shown in a user unit.
    bool has_unit(int axis) const;
    // The user unit of the quantity whose counts are per second to the power
    // `per_s` (0: position "mm", 1: "mm/s", 2: "mm/s²", 3: "mm/s³"); "".
    std::string unit(int axis, int per_s = 0) const;
    // Counts (or counts/s^per_s) in the user unit; only with has_unit().
    double user(int axis, double counts) const;
    // Counts per user unit (1 without a unit).
    double counts_per_unit(int axis) const;
    // "1 mm = 1000 counts", or "".
    std::string scale(int axis) const;
    // The travel of the project file, in counts (either side may be absent).
    std::optional<double> min_position(int axis) const;
    std::optional<double> max_position(int axis) const;
    // The axis's settings, or null for an axis outside 1..4.
    const tavo::AxisSettings* settings(int axis) const;

  private:
    std::array<tavo::AxisSettings, 4> axes_{};
};

}  // namespace tavoc
