#include "checks/motion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>

namespace tavoc::checks {

namespace {

constexpr double kS = kSamplesPerSecond;

// One phase as a cubic in samples since its start:
// c0 + c1 tau + c2 tau^2 + c3 tau^3 counts.
struct Cubic {
    int start = 0, length = 0;
    double c[4] = {0, 0, 0, 0};

    double at(double tau) const { return c[0] + tau * (c[1] + tau * (c[2] + tau * c[3])); }
    double speed(double tau) const { return c[1] + tau * (2 * c[2] + tau * 3 * c[3]); }
    double accel(double tau) const { return 2 * c[2] + 6 * c[3] * tau; }
};

Cubic cubic_of(const Phase& p) {
    Cubic q;
    q.start = p.start_sample;
    q.length = p.end_sample - p.start_sample;
    q.c[0] = p.p0;
    q.c[1] = p.v0 / kS;
    q.c[2] = p.a0 / (2 * kS * kS);
    q.c[3] = p.jerk / (6 * kS * kS * kS);
    return q;
}

int end_sample(const Profile& p) {
    return p.phases.empty() ? 0 : p.phases.back().end_sample;
}

// The cubic of `p` that holds sample t, re-expanded around sample `from`,
// or the held end position past the end.
Cubic cubic_around(const Profile& p, int t, int from) {
    Cubic out;
    out.start = from;
    for (const Phase& ph : p.phases) {
        if (t >= ph.start_sample && t < ph.end_sample) {
            const Cubic q = cubic_of(ph);
            const double h = from - q.start;
            out.c[0] = q.at(h);
            out.c[1] = q.c[1] + 2 * q.c[2] * h + 3 * q.c[3] * h * h;
            out.c[2] = q.c[2] + 3 * q.c[3] * h;
            out.c[3] = q.c[3];
            return out;
        }
    }
    out.c[0] = position_at(p, end_sample(p));
    return out;
}

// A piece of the path between two phase boundaries: each axis one cubic, and
// the deviation from the segment as a vector cubic in Bernstein form on
// [a, b] (its points bound the distance: the curve lies in their hull).
struct Piece {
    int a = 0, b = 0;
    double upper = 0;
    std::array<std::array<double, kMaxAxes>, 4> ctrl{};
};

struct PieceOrder {
    bool operator()(const Piece& x, const Piece& y) const { return x.upper < y.upper; }
};

}  // namespace

double position_at(const Profile& profile, double t) {
    if (profile.phases.empty()) return 0;
    for (const Phase& ph : profile.phases)
        if (t < ph.end_sample) return cubic_of(ph).at(std::max(0.0, t - ph.start_sample));
    const Cubic last = cubic_of(profile.phases.back());
    return last.at(last.length);
}

Deviation path_deviation(const std::vector<const Profile*>& axes, double enough) {
    Deviation out;
    const size_t n = std::min(axes.size(), static_cast<size_t>(kMaxAxes));
    if (n < 2) return out;
    std::array<double, kMaxAxes> s{}, u{};
    int total = 0;
    std::vector<int> cuts;
    size_t phases = 0;
    for (size_t i = 0; i < n; ++i) phases += axes[i]->phases.size();
    cuts.reserve(2 * phases + 2);
    double len2 = 0;
    for (size_t i = 0; i < n; ++i) {
        s[i] = position_at(*axes[i], 0);
        u[i] = position_at(*axes[i], end_sample(*axes[i])) - s[i];
        len2 += u[i] * u[i];
        total = std::max(total, end_sample(*axes[i]));
        for (const Phase& ph : axes[i]->phases)
            cuts.push_back(ph.start_sample), cuts.push_back(ph.end_sample);
    }
    out.length = std::sqrt(len2);
    if (out.length == 0 || total <= 0) return out;
    for (size_t i = 0; i < n; ++i) u[i] /= out.length;
    cuts.push_back(0);
    cuts.push_back(total);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // Distance of the samples' point from the segment's line.
    auto distance_at = [&](int t) {
        std::array<double, kMaxAxes> d{};
        double along = 0;
        for (size_t i = 0; i < n; ++i) {
            d[i] = position_at(*axes[i], t) - s[i];
            along += d[i] * u[i];
        }
        double e2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double e = d[i] - along * u[i];
            e2 += e * e;
        }
        return std::sqrt(e2);
    };
    auto consider = [&](int t) {
        const double d = distance_at(t);
        if (d > out.distance) {
            out.distance = d;
            out.sample = t;
        }
    };
    auto bound = [&](Piece& p) {
        p.upper = 0;
        for (const auto& point : p.ctrl) {
            double e2 = 0;
            for (size_t i = 0; i < n; ++i) e2 += point[i] * point[i];
            p.upper = std::max(p.upper, std::sqrt(e2));
        }
    };

    std::vector<Piece> room;
    room.reserve(2 * cuts.size() + 16);
    std::priority_queue<Piece, std::vector<Piece>, PieceOrder> open(PieceOrder{}, std::move(room));
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        Piece p;
        p.a = cuts[k];
        p.b = std::min(cuts[k + 1], total);
        if (p.b <= p.a) continue;
        const double len = p.b - p.a;
        // The deviation's power coefficients (scaled to the piece's
        // length), then the Bernstein points.
        std::array<std::array<double, kMaxAxes>, 4> e{};
        for (size_t i = 0; i < n; ++i) {
            const Cubic q = cubic_around(*axes[i], p.a, p.a);
            e[0][i] = q.c[0] - s[i];
            e[1][i] = q.c[1] * len;
            e[2][i] = q.c[2] * (len * len);
            e[3][i] = q.c[3] * (len * len * len);
        }
        for (int j = 0; j < 4; ++j) {
            double along = 0;
            for (size_t i = 0; i < n; ++i) along += e[j][i] * u[i];
            for (size_t i = 0; i < n; ++i) e[j][i] -= along * u[i];
        }
        for (size_t i = 0; i < n; ++i) {
            p.ctrl[0][i] = e[0][i];
            p.ctrl[1][i] = e[0][i] + e[1][i] / 3;
            p.ctrl[2][i] = e[0][i] + 2 * e[1][i] / 3 + e[2][i] / 3;
            p.ctrl[3][i] = e[0][i] + e[1][i] + e[2][i] + e[3][i];
        }
        bound(p);
        consider(p.a);
        consider(p.b);
        open.push(p);
    }
    // Branch and bound: split the piece that could hold the largest distance
    // until none can beat the largest sample found.
    constexpr double kSlack = 0.01;  // counts
    while (!open.empty() && open.top().upper > std::max(out.distance + kSlack, enough)) {
        Piece p = open.top();
        open.pop();
        if (p.b - p.a <= 8) {
            for (int t = p.a + 1; t < p.b; ++t) consider(t);
            continue;
        }
        // de Casteljau at the sample nearest the middle.
        const int m = p.a + (p.b - p.a) / 2;
        const double r = static_cast<double>(m - p.a) / (p.b - p.a);
        Piece left, right;
        left.a = p.a, left.b = m, right.a = m, right.b = p.b;
        for (size_t i = 0; i < n; ++i) {
            const double p0 = p.ctrl[0][i], p1 = p.ctrl[1][i], p2 = p.ctrl[2][i], p3 = p.ctrl[3][i];
            const double q0 = p0 + (p1 - p0) * r, q1 = p1 + (p2 - p1) * r, q2 = p2 + (p3 - p2) * r;
            const double r0 = q0 + (q1 - q0) * r, r1 = q1 + (q2 - q1) * r;
            const double mid = r0 + (r1 - r0) * r;
            left.ctrl[0][i] = p0, left.ctrl[1][i] = q0, left.ctrl[2][i] = r0, left.ctrl[3][i] = mid;
            right.ctrl[0][i] = mid, right.ctrl[1][i] = r1, right.ctrl[2][i] = q2,
            right.ctrl[3][i] = p3;
        }
        bound(left);
        bound(right);
        consider(m);
        open.push(left);
        open.push(right);
    }
    return out;
}

namespace {

// Samples of [0, len] of the cubic where `f` may peak: the ends and the
// samples either side of each root of `slope` (a quadratic or a line).
template <typename Slope>
std::vector<int> peak_samples(int len, double q2, double q1, double q0, Slope) {
    std::vector<int> out{0, len};
    auto add = [&](double tau) {
        if (!(tau > 0 && tau < len)) return;
        out.push_back(static_cast<int>(std::floor(tau)));
        out.push_back(static_cast<int>(std::ceil(tau)));
    };
    if (q2 != 0) {
        const double disc = q1 * q1 - 4 * q2 * q0;
        if (disc >= 0) {
            add((-q1 + std::sqrt(disc)) / (2 * q2));
            add((-q1 - std::sqrt(disc)) / (2 * q2));
        }
    } else if (q1 != 0) {
        add(-q0 / q1);
    }
    return out;
}

// How far a sampled position may pass a limit before it counts (counts).
constexpr double kPositionSlack = 1.0;

struct KindCheck {
    LimitKind kind;
    double limit;
    bool below;  // violated below the limit (the minimum position)
};

}  // namespace

std::optional<LimitHit> first_limit_violation(const Profile& profile, const AxisLimits& limits) {
    std::vector<KindCheck> kinds;
    if (limits.min_position) kinds.push_back({LimitKind::min_position, *limits.min_position, true});
    if (limits.max_position)
        kinds.push_back({LimitKind::max_position, *limits.max_position, false});
    if (limits.max_velocity)
        kinds.push_back({LimitKind::velocity, std::fabs(*limits.max_velocity), false});
    if (limits.max_acceleration)
        kinds.push_back({LimitKind::acceleration, std::fabs(*limits.max_acceleration), false});
    if (limits.max_jerk) kinds.push_back({LimitKind::jerk, std::fabs(*limits.max_jerk), false});
    std::optional<LimitHit> first;
    for (const KindCheck& k : kinds) {
        // The value of this kind at sample tau of phase q, in user units
        // (magnitudes for all but the positions).
        auto value = [&](const Cubic& q, int tau) {
            switch (k.kind) {
                case LimitKind::min_position:
                case LimitKind::max_position:
                    return q.at(tau);
                case LimitKind::velocity:
                    return std::fabs(q.speed(tau)) * kS;
                case LimitKind::acceleration:
                    return std::fabs(q.accel(tau)) * kS * kS;
                case LimitKind::jerk:
                    return std::fabs(6 * q.c[3]) * kS * kS * kS;
            }
            return 0.0;
        };
        // A position is beyond its limit only by a whole count or more: the
        // profile sampled from the record's fixed-point words strays a
        // fraction of a count from the end a move aims at, and a move planned
        // to stop on its limit is not a violation.
        const bool position =
            k.kind == LimitKind::min_position || k.kind == LimitKind::max_position;
        const double slack = position ? kPositionSlack : 0.0;
        auto beyond = [&](double v) { return k.below ? v < k.limit - slack : v > k.limit + slack; };
        bool found = false;
        LimitHit hit;
        hit.kind = k.kind;
        hit.limit = k.limit;
        hit.value = k.below ? INFINITY : -INFINITY;
        for (const Phase& ph : profile.phases) {
            const Cubic q = cubic_of(ph);
            if (q.length <= 0) continue;
            // Jerk: constant within a phase; only the jerk phases have one
            // (a step of acceleration between two records is not planned).
            std::vector<int> at;
            switch (k.kind) {
                case LimitKind::min_position:
                case LimitKind::max_position:
                    at = peak_samples(q.length, 3 * q.c[3], 2 * q.c[2], q.c[1], 0);
                    break;
                case LimitKind::velocity:
                    at = peak_samples(q.length, 0, 6 * q.c[3], 2 * q.c[2], 0);
                    break;
                case LimitKind::acceleration:
                case LimitKind::jerk:
                    at = {0, q.length};
                    break;
            }
            double extreme = k.below ? INFINITY : -INFINITY;
            for (int tau : at) {
                const double v = value(q, tau);
                extreme = k.below ? std::min(extreme, v) : std::max(extreme, v);
            }
            if (k.kind == LimitKind::jerk && q.c[3] == 0) continue;
            hit.value = k.below ? std::min(hit.value, extreme) : std::max(hit.value, extreme);
            if (found || !beyond(extreme)) continue;
            // The first sample of this phase beyond the limit.
            for (int tau = 0; tau <= q.length; ++tau) {
                if (beyond(value(q, tau))) {
                    hit.sample = q.start + tau;
                    found = true;
                    break;
                }
            }
        }
        if (found && (!first || hit.sample < first->sample)) first = hit;
    }
    return first;
}

}  // namespace tavoc::checks
