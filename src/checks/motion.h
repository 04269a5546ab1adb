// Sampled figures of planned `linear` moves: the path's distance from the
// straight segment and the first sample beyond a machine limit.
//
// A planned axis is a few phases, each a cubic in time (checks/profile.h).
// The figures are those of the servo samples (every 200 us, from the start of
// the move to the end of its longest axis); the extremes are found from the
// polynomials and only the samples around them are evaluated, so a long move
// costs no more than a short one. An axis that has ended is taken to hold
// its end position while the others go on: the record says nothing of that
// time, so this is an assumption, stated with the findings.
#pragma once

#include <optional>
#include <vector>

#include "checks/checks.h"
#include "checks/profile.h"

namespace tavoc::checks {

inline constexpr double kSamplesPerSecond = 5000.0;

// Position of a planned axis at sample `t` (counts; held at the end).
double position_at(const Profile& profile, double t);

struct Deviation {
    double distance = 0;  // counts, the largest over the samples
    int sample = 0;       // where (samples from the start)
    double length = 0;    // of the straight segment, counts
};

// The largest distance, over the servo samples, of the point the axes
// describe from the straight segment between the move's start and end.
// The search stops early once no sample can lie beyond `enough` counts: a
// result up to `enough` is then only a lower bound (0 finds the exact
// largest distance).
Deviation path_deviation(const std::vector<const Profile*>& axes, double enough = 0);

enum class LimitKind { min_position, max_position, velocity, acceleration, jerk };

struct LimitHit {
    LimitKind kind = LimitKind::max_position;
    double value = 0;  // the extreme reached (counts, counts/s, counts/s^2, counts/s^3)
    double limit = 0;
    int sample = 0;  // the first sample beyond the limit
};

// The first sample at which the planned axis goes beyond one of `limits`
// (the earliest of all kinds), with the extreme of that kind.
std::optional<LimitHit> first_limit_violation(const Profile& profile, const AxisLimits& limits);

}  // namespace tavoc::checks
