// The deviation and limit figures of the checks against a computation of
// their own: the record's words decoded here and the axes evaluated at every
// servo sample, without the checks' profile or search.
#include "checks/motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "checks/profile.h"
#include "pipeline/compile.h"

namespace tavoc::test {
namespace {

int32_t pair(const std::vector<uint16_t>& w, size_t k) {
    return static_cast<int32_t>(static_cast<uint32_t>(w[k]) | static_cast<uint32_t>(w[k + 1])
                                                                  << 16);
}

// One axis block, sampled: position (counts) and velocity (counts per
// sample x 65536) at each sample 0..T of the move, as the words describe
// it: jerk phases of TS samples around TL samples of steady acceleration
// (S-curve), or TL samples of constant acceleration A ending at Vend and P1.
struct Sampled {
    std::vector<double> position, velocity;
};

Sampled sample_block(const std::vector<uint16_t>& w, size_t at) {
    Sampled s;
    const int ts = w[at];
    const double tl = pair(w, at + 1);
    const double acc = pair(w, at + 3) / 16384.0;  // velocity words per sample
    auto push = [&](double p, double v) {
        s.position.push_back(p);
        s.velocity.push_back(v);
    };
    if (ts > 0) {
        const double va = pair(w, at + 7), pa = pair(w, at + 9), vb = pair(w, at + 11);
        const double v1 = pair(w, at + 15);
        const double v0 = va - acc * ts / 2;
        const double p0 = pa - ts * (v0 + acc * ts / 6) / 65536;
        for (int k = 0; k < ts; ++k)
            push(p0 + (v0 * k + acc * k * k * k / (6.0 * ts)) / 65536,
                 v0 + acc * k * k / (2.0 * ts));
        const double pa_drawn = p0 + (v0 * ts + acc * ts * ts / 6.0) / 65536;
        const double a = tl > 0 ? (vb - va) / tl : 0;
        for (int k = 0; k < tl; ++k) push(pa_drawn + (va * k + a * k * k / 2) / 65536, va + a * k);
        const double pb = pa_drawn + (va * tl + a * tl * tl / 2) / 65536;
        const double dv = v1 - vb;
        for (int k = 0; k <= ts; ++k)
            push(pb + (vb * k + dv * k * k / ts - dv * k * k * k / (3.0 * ts * ts)) / 65536,
                 vb + 2 * dv * k / ts - dv * k * k / (1.0 * ts * ts));
    } else {
        const double vend = pair(w, at + 5), p1 = pair(w, at + 9);
        const double v0 = vend - acc * tl;
        const double p0 = p1 - (v0 + vend) / 2 * tl / 65536;
        for (int k = 0; k <= tl; ++k) push(p0 + (v0 * k + acc * k * k / 2) / 65536, v0 + acc * k);
    }
    return s;
}

struct Move {
    std::vector<Sampled> axes;
    std::vector<Profile> profiles;
};

Move compile_move(const std::string& statement) {
    auto fs = std::make_shared<MemoryFileSystem>();
    fs->add("p.hll", "plc_program:\nend\nm:\n    " + statement + "\nend\n");
    CompileRequest req;
    req.source = "p.hll";
    req.files = fs;
    req.write_outputs = false;
    req.collect_records = true;
    CompileResult res = compile(req);
    Move m;
    for (const RecordInfo& r : res.records) {
        if (r.opcode != 5 || r.words.empty() || r.words[0] != kLinearCommand) continue;
        LinearRecord lin;
        std::string error;
        EXPECT_TRUE(decode_linear(r.words, lin, error)) << error;
        for (size_t k = 0; k < lin.blocks.size(); ++k) {
            m.axes.push_back(sample_block(r.words, 2 + k * kAxisBlockWords));
            Profile p;
            EXPECT_TRUE(compute_profile(lin.blocks[k], p, error));
            m.profiles.push_back(p);
        }
    }
    return m;
}

double brute_deviation(const std::vector<Sampled>& axes) {
    size_t total = 0;
    for (const Sampled& a : axes) total = std::max(total, a.position.size());
    std::vector<double> s, u;
    double len = 0;
    for (const Sampled& a : axes) {
        s.push_back(a.position.front());
        u.push_back(a.position.back() - a.position.front());
        len += u.back() * u.back();
    }
    len = std::sqrt(len);
    for (double& x : u) x /= len;
    double worst = 0;
    for (size_t k = 0; k < total; ++k) {
        std::vector<double> d;
        double along = 0;
        for (size_t i = 0; i < axes.size(); ++i) {
            const auto& p = axes[i].position;
            d.push_back((k < p.size() ? p[k] : p.back()) - s[i]);  // an ended axis holds
            along += d.back() * u[i];
        }
        double e2 = 0;
        for (size_t i = 0; i < d.size(); ++i) e2 += std::pow(d[i] - along * u[i], 2);
        worst = std::max(worst, std::sqrt(e2));
    }
    return worst;
}

TEST(CheckFigures, DeviationAgreesWithEverySample) {
    const char* moves[] = {
        "linear(3, 0, 0, 10000, 1.0, 20000, 0.0001, 0, 0, 5000, 1.0, 20000, 0.0001)",
        "linear(3, 0, 0, 10000, 1.0, 20000, 0.0001, 0, 0, 5000, 0.5, 20000, 0.00005)",
        "linear(3, 0, 1.0, 5000, 1.0, 0, 0, 0, 1.0, 2500, 1.0, 0, 0)",
        "linear(7, -3000, 0.5, 9000, 2.0, 0, 0, 100, 0, 2600, 1.5, 2500, 1.0, 0, 0, -4000, 0.25, "
        "0, 0)",
        "linear(3, 0, 0, 10000, 1.0, 20000, 0.01, 0, 0, 5000, 0.5, 20000, 0.01)",
    };
    for (const char* statement : moves) {
        SCOPED_TRACE(statement);
        const Move m = compile_move(statement);
        ASSERT_GE(m.axes.size(), 2u);
        std::vector<const Profile*> path;
        for (const Profile& p : m.profiles) path.push_back(&p);
        const double expected = brute_deviation(m.axes);
        EXPECT_NEAR(checks::path_deviation(path).distance, expected, 1.0);
    }
    // The figures of the first two moves stand in the issue: 3,721 counts
    // for axes that end 2 s apart, 180 for equal times and accelerations out
    // of proportion.
    const Move a = compile_move(moves[0]);
    EXPECT_NEAR(brute_deviation(a.axes), 3721, 1);
    const Move b = compile_move(moves[1]);
    EXPECT_NEAR(brute_deviation(b.axes), 180, 1);
}

TEST(CheckFigures, AMoveThatStopsOnItsLimitStaysWithinIt) {
    // Planned to stop at 0, this move's sampled profile passes 0 by a
    // fraction of a count; a limit at 0 is kept, one a count higher is not.
    const Move m = compile_move("linear(1, 1250, -1.25, 0, 0, 2000, 0.00125)");
    ASSERT_EQ(m.axes.size(), 1u);
    checks::AxisLimits at_end, above_end;
    at_end.min_position = 0;
    above_end.min_position = 1.5;
    EXPECT_FALSE(checks::first_limit_violation(m.profiles[0], at_end).has_value());
    const auto hit = checks::first_limit_violation(m.profiles[0], above_end);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->kind, checks::LimitKind::min_position);
}

TEST(CheckFigures, LimitsAgreeWithEverySample) {
    struct Case {
        const char* statement;
        checks::AxisLimits limits;
        checks::LimitKind kind;
    };
    checks::AxisLimits pos, neg, vel, acc;
    pos.max_position = 7000;
    neg.min_position = 500;
    vel.max_velocity = 3000;
    acc.max_acceleration = 20000;
    const Case cases[] = {
        {"linear(1, 0, 0, 10000, 1.0, 20000, 0.0001)", pos, checks::LimitKind::max_position},
        {"linear(1, 2000, 0, 0, -0.5, 0, 0.0001)", neg, checks::LimitKind::min_position},
        {"linear(1, 0, 0, 10000, 1.0, 20000, 0.0001)", vel, checks::LimitKind::velocity},
        {"linear(1, 0, 0, 1000, 2.0, 0, 0)", acc, checks::LimitKind::acceleration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const Move m = compile_move(c.statement);
        ASSERT_EQ(m.axes.size(), 1u);
        const auto hit = checks::first_limit_violation(m.profiles[0], c.limits);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->kind, c.kind);
        // The first sample beyond the limit and the extreme, sample by sample.
        const Sampled& s = m.axes[0];
        int first = -1;
        double extreme = c.kind == checks::LimitKind::min_position ? INFINITY : -INFINITY;
        for (size_t k = 0; k < s.position.size(); ++k) {
            double v = 0;
            bool beyond = false;
            switch (c.kind) {
                case checks::LimitKind::max_position:
                    v = s.position[k];
                    beyond = v > *c.limits.max_position + 1;  // a whole count beyond
                    break;
                case checks::LimitKind::min_position:
                    v = s.position[k];
                    beyond = v < *c.limits.min_position - 1;
                    break;
                case checks::LimitKind::velocity:
                    v = std::fabs(s.velocity[k]) / 65536 * 5000;
                    beyond = v > *c.limits.max_velocity;
                    break;
                default:
                    // Acceleration: the change of velocity from sample to sample.
                    if (k + 1 < s.velocity.size())
                        v = std::fabs(s.velocity[k + 1] - s.velocity[k]) / 65536 * 25e6;
                    beyond = v > *c.limits.max_acceleration * 1.0001;
                    break;
            }
            extreme = c.kind == checks::LimitKind::min_position ? std::min(extreme, v)
                                                                : std::max(extreme, v);
            if (beyond && first < 0) first = static_cast<int>(k);
        }
        EXPECT_NEAR(hit->value, extreme, 1.0);
        EXPECT_NEAR(hit->sample, first, 1);
    }
}

}  // namespace
}  // namespace tavoc::test
