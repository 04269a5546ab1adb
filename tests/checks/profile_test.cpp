// The profile of a `linear` axis block: records from real statements, one
// per branch of the planner, against phases and values worked out by hand.
//
// Units in the comments: velocity words v (counts/sample x 65536) become
// v / 65536 x 5000 counts/s; A becomes A / 16384 velocity words per sample,
// x 25e6 / 65536 counts/s^2; samples x 0.2 ms.
#include "checks/profile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

// The profile of axis block `axis` of the one record `source` compiles to.
Profile profile_of(const std::string& source, std::vector<std::string>* diags = nullptr,
                   size_t axis = 0) {
    ProgramRun run = compile_source(source);
    if (diags) *diags = run.diags;
    Profile p;
    if (run.records.size() != 1) {
        ADD_FAILURE() << "no record";
        return p;
    }
    LinearRecord rec;
    std::string error;
    EXPECT_TRUE(decode_linear(run.records[0].words, rec, error)) << error;
    if (axis >= rec.blocks.size()) {
        ADD_FAILURE() << "no block " << axis;
        return p;
    }
    EXPECT_TRUE(compute_profile(rec.blocks[axis], p, error)) << error;
    return p;
}

double cps(double v) {
    return v / 65536.0 * 5000.0;
}

// What holds for every profile: each phase starts where the last ended (in
// position exactly, in velocity within the few velocity words the
// truncated checkpoints leave), the sampled points follow the phases, and
// the checkpoints of the record are met.
void check_invariants(const Profile& p) {
    ASSERT_FALSE(p.phases.empty());
    for (size_t i = 1; i < p.phases.size(); ++i) {
        EXPECT_NEAR(p.phases[i].p0, p.phases[i - 1].p1, 1e-9);
        EXPECT_NEAR(p.phases[i].v0, p.phases[i - 1].v1, cps(2));
        EXPECT_EQ(p.phases[i].start_sample, p.phases[i - 1].end_sample);
    }
    for (const ProfilePoint& pt : p.points) {
        ProfilePoint e = evaluate_profile(p, pt.t_ms);
        EXPECT_NEAR(pt.position, e.position, 1e-6);
        EXPECT_NEAR(pt.velocity, e.velocity, 1e-6);
    }
    const AxisBlock& b = p.block;
    if (b.scurve) {
        EXPECT_NEAR(p.phases.front().v1, cps(b.va), 1e-9);
        EXPECT_NEAR(p.phases.front().p1, b.pa, 1e-9);
        EXPECT_NEAR(p.phases.back().v0, cps(b.vb), 1e-9);
        EXPECT_NEAR(p.end_velocity, cps(b.v1), 1e-9);
        EXPECT_LT(std::fabs(p.end_error + p.mismatch), 1 + b.ts / 196608.0);
    } else {
        EXPECT_NEAR(p.end_velocity, cps(b.vend), 1e-9);
        EXPECT_NEAR(p.end_position, b.p1, 1e-9);
    }
}

struct ProfileCase {
    const char* source;
    std::vector<std::string> diags;
    std::vector<PhaseKind> kinds;
    std::vector<double> boundaries_ms;  // end of every phase
    std::vector<double> velocities;     // counts/s at the end of every phase
    double start_velocity;              // counts/s, implied by the record
    double acceleration;                // counts/s^2 of the steady (or only) phase
    double start_position, end_position;
};

const char kW2[] = "WARNING: Acceleration exceeds numerical range";  // the text of 2 and 3
const char kW7[] = "WARNING: T is truncated. T is not a multiple of 5ms";
const char kW8[] = "WARNING: T is adjusted. S curve P-V-T requirement is not met";

constexpr PhaseKind kUp = PhaseKind::jerk_up;
constexpr PhaseKind kAcc = PhaseKind::constant_acceleration;
constexpr PhaseKind kVel = PhaseKind::constant_velocity;
constexpr PhaseKind kDown = PhaseKind::jerk_down;

// The S-curve 0 -> 1.0 over 500 counts in T = 1000 with A = 0.0015; the
// warnings 7 and 8 plan the same record from T = 1010 and T = 1100.
// Record: TS 331, TL 338, A 1604995, Va 16212, Pa 27, Vb 49323, Pb 196.
// A / 16384 = 97.96112 = apk, R = apk x 331 = 32425.13, so the implied
// V0 = 16212 - R / 2 = -0.565 words (-0.043 counts/s) and P0 = 27 - 331 x
// (V0 + R / 6) / 65536 = -0.2919. Steady phase: (49323 - 16212) / 338 =
// 97.9615 words/sample = 37369.36 counts/s^2, covering 32767.5 x 338 / 65536
// = 168.9974 counts, so Pb - Pa = 169 leaves a mismatch of 0.0026. Last
// phase: 331 x (65536 - 16213 / 3) / 65536 = 303.7045 counts; end 27 +
// 168.9974 + 303.7045 = 499.7020, 0.298 short of P1 (bound 1.0068).
const ProfileCase kSCurve = {"linear(1, 0, 0, 500, 1.0, 1000, 0.0015)\n",
                             {},
                             {kUp, kAcc, kDown},
                             {66.2, 133.8, 200.0},
                             {1236.8774, 3763.0463, 5000.0},
                             -0.043141,
                             37369.3613,
                             -0.291858,
                             499.701976};

TEST(Profile, EachPlannerBranchAsWorkedByHand) {
    ProfileCase with_w7 = kSCurve;
    with_w7.source = "linear(1, 0, 0, 500, 1.0, 1010, 0.0015)\n";
    with_w7.diags = {kW7};
    ProfileCase with_w8 = kSCurve;
    with_w8.source = "linear(1, 0, 0, 500, 1.0, 1100, 0.0015)\n";
    with_w8.diags = {kW8};
    const ProfileCase cases[] = {
        // Constant velocity 1.0 over 1000 counts: TL 1000, Vend 65536: 5000 counts/s for
        // 200 ms, from 1000 - 65536 x 1000 / 65536 = 0.
        {"linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n", {}, {kVel}, {200}, {5000}, 5000, 0, 0, 1000},
        // Warning 8, 1010 counts: TL 1000, Vend 66191 = 5049.972534 counts/s; the start
        // 1010 - 66191 x 1000 / 65536 = 0.005493 (bound 1000 / 65536).
        {"linear(1, 0, 1.0, 1010, 1.0, 0, 0)\n",
         {kW8},
         {kVel},
         {200},
         {5049.972534},
         5049.972534,
         0,
         0.005493,
         1010},
        // Constant acceleration 0 -> 1.0 over 500 counts: TL 1000, A 1073741 = 65.53595
        // words/sample = 24999.9808 counts/s^2; V0 = 65536 - 65535.95 = 0.0503 words; the
        // start 500 - (0.0503 + 65536) / 2 x 1000 / 65536 = -0.000384.
        {"linear(1, 0, 0, 500, 1.0, 0, 0)\n",
         {},
         {kAcc},
         {200},
         {5000},
         0.003837,
         24999.9808,
         -0.000384,
         500},
        kSCurve,
        with_w7,
        with_w8,
        // D = 510 with T = 1000: Tn = 1020 is within 25 samples, T stays. Every word as for
        // 500 counts but Pb = trunc(510 - 303.7046) = 206: the record's positions ask for
        // m = 510 - 65536 x 1000 / 131072 = 10 counts more than its velocities cover, and the
        // drawn profile ends 10.298 short of P1 (the record's mismatch 10.0026).
        {"linear(1, 0, 0, 510, 1.0, 1000, 0.0015)\n",
         {},
         {kUp, kAcc, kDown},
         {66.2, 133.8, 200.0},
         {1236.8774, 3763.0463, 5000.0},
         -0.043141,
         37369.3613,
         -0.291858,
         499.701976},
        // Warning 2, A = 2.0 reduced to 129: TS 491, TL 18, A 2109512 = 128.75439, R =
        // 63218.41; Va 31609 (2411.5753), Vb 33926 (2588.3484); steady (33926 - 31609) / 18 =
        // 128.722 words/sample = 49103.63 counts/s^2. V0 = 31609 - R / 2 = -0.2039 words;
        // P0 = 78 - 491 x (V0 + R / 6) / 65536 = -0.9379; end 78 + 65535 x 18 / 131072 +
        // 491 x (65536 - 31610 / 3) / 65536 = 499.0585 (bound 1.0028).
        {"linear(1, 0, 0, 500, 1.0, 1000, 2.0)\n",
         {kW2},
         {kUp, kAcc, kDown},
         {98.2, 101.8, 200.0},
         {2411.5753, 2588.3484, 5000.0},
         -0.015553,
         49103.6309,
         -0.937881,
         499.058467},
        // Warning 3, limit 0 raised to 2: TS 225, TL 525, A 32768 (apk 2, R 450), Va 225,
        // Pa 0, Vb 1275, Pb 6, V1 1500: V0 = 0, P0 = -225 x 75 / 65536 = -0.2575; steady
        // 2 words/sample = 762.9395 counts/s^2 over 1500 / 2 x 525 / 65536 = 6.0081 counts;
        // end -0 + 6.0081 + 225 x 1425 / 65536 = 10.9005. T = 975 against Tn = 961.19 leaves
        // m = 11 - 1500 x 975 / 131072 = -0.158.
        {"linear(1, 0, 0, 11, 0x5dc, 975, 0)\n",
         {kW2},
         {kUp, kAcc, kDown},
         {45, 150, 195},
         {17.1661, 97.2748, 114.4409},
         0,
         762.9395,
         -0.257492,
         10.900497},
        // An S-curve left without jerk phase (A = 0x20 = a1 = 64): plain layout, TL 1000,
        // A 1048576 = 64 words/sample = 24414.0625 counts/s^2, Vend 64000 = 4882.8125
        // counts/s: V0 = 0, a parabola from 488 - 32000 x 1000 / 65536 = -0.28125 (Tn =
        // 999.42 against T = 1000: m = -0.28125).
        {"linear(1, 0, 0, 488, 0xfa00, 1000, 0x20)\n",
         {},
         {kAcc},
         {200},
         {4882.8125},
         0,
         24414.0625,
         -0.28125,
         488},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<std::string> diags;
        Profile p = profile_of(c.source, &diags);
        EXPECT_EQ(diags, c.diags);
        ASSERT_EQ(p.phases.size(), c.kinds.size());
        check_invariants(p);
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(p.phases[i].kind, c.kinds[i]);
            EXPECT_NEAR(p.phases[i].end_ms, c.boundaries_ms[i], 1e-9);
            EXPECT_NEAR(p.phases[i].v1, c.velocities[i], 1e-4);
        }
        const Phase& steady = p.phases[p.phases.size() == 3 ? 1 : 0];
        EXPECT_NEAR(steady.a0, c.acceleration, 1e-3);
        EXPECT_DOUBLE_EQ(steady.a0, steady.a1);
        EXPECT_NEAR(p.start_velocity, c.start_velocity, 1e-5);
        EXPECT_NEAR(p.start_position, c.start_position, 1e-5);
        EXPECT_NEAR(p.end_position, c.end_position, 1e-5);
        EXPECT_NEAR(p.points.front().acceleration, p.block.scurve ? 0 : c.acceleration, 1e-3);
        if (p.block.scurve) {
            EXPECT_NEAR(p.phases.back().a1, 0, 1e-6);
            // The jerk phases are the quadratic blends: half-way through the first one the
            // velocity has made a quarter of its change.
            const Phase& up = p.phases.front();
            ProfilePoint mid = evaluate_profile(p, up.end_ms / 2);
            EXPECT_NEAR(mid.velocity - up.v0, (up.v1 - up.v0) / 4, 1e-9);
        }
    }
}

TEST(Profile, EndComesToP1WithinTheRoundingBoundWhenTheTimeCoversTheDistance) {
    // Both axes of the demo's pick move (Tn = 10000 / 65536 x 131072 = 20000 = T) and the
    // S-curve above: |end - P1| stays inside 1 + TL / 65536 + TS / 196608.
    for (const char* source :
         {"linear(3, 0, 0, 10000, 1.0, 20000, 0.0001, 0, 0, 10000, 1.0, 20000, 0.0001)\n",
          kSCurve.source}) {
        SCOPED_TRACE(source);
        Profile p = profile_of(source);
        check_invariants(p);
        EXPECT_LT(std::fabs(p.end_error), p.rounding_bound);
        EXPECT_LT(std::fabs(p.mismatch), 2 + p.block.tl / 65536.0);
    }
    Profile second =
        profile_of("linear(3, 0, 0, 10000, 1.0, 20000, 0.0001, 0, 0, 10000, 1.0, 20000, 0.0001)\n",
                   nullptr, 1);
    EXPECT_LT(std::fabs(second.end_error), second.rounding_bound);
}

TEST(Profile, SaturatedAccelerationIsNamed) {
    // Constant acceleration far beyond range (warning 2): A = 2147483647 does not hold the
    // planned 1280209.7 words/sample, and the profile says so instead of drawing it as fact.
    std::vector<std::string> diags;
    Profile p = profile_of("linear(1, 0, 0xff0bdc00, 1, 0xf4387a, 0, 0)\n", &diags);
    EXPECT_EQ(diags, std::vector<std::string>{kW2});
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_NE(p.notes[0].find("saturated"), std::string::npos);
}

TEST(Profile, OddBlocksAreRefusedWithoutReadingPastThem) {
    std::string error;
    AxisBlock b;
    const uint16_t short_block[5] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(decode_axis_block(short_block, 5, b, error));
    EXPECT_FALSE(decode_axis_block(nullptr, 0, b, error));

    // A mask of two axes with one block and a stray word: the whole block is decoded, the
    // record is named incomplete.
    std::vector<uint16_t> words = {kLinearCommand, 3};
    words.resize(2 + 19 + 1, 0);
    words[2 + 1] = 100;  // TL = 100, plain
    LinearRecord rec;
    EXPECT_FALSE(decode_linear(words, rec, error));
    EXPECT_NE(error.find("asks for 40"), std::string::npos) << error;
    ASSERT_EQ(rec.blocks.size(), 1u);
    EXPECT_EQ(rec.axes, std::vector<int>{1});
    EXPECT_FALSE(decode_linear({kLinearCommand}, rec, error));

    // No time at all, a negative TL: refused; a jerk phase without steady phase (TL = 0)
    // and the largest jerk phase are drawn.
    AxisBlock none;
    Profile p;
    EXPECT_FALSE(compute_profile(none, p, error));
    AxisBlock negative;
    negative.scurve = true;
    negative.ts = 25;
    negative.tl = -1;
    EXPECT_FALSE(compute_profile(negative, p, error));
    AxisBlock tight;
    tight.scurve = true;
    tight.ts = 65535;
    tight.acc = INT32_MIN;
    tight.va = INT32_MAX;
    tight.vb = INT32_MIN;
    ASSERT_TRUE(compute_profile(tight, p, error, 1 << 30));
    EXPECT_EQ(p.phases.size(), 2u);
    EXPECT_EQ(p.points.size(), 2u * 1000 + 1);
    for (const ProfilePoint& pt : p.points) EXPECT_TRUE(std::isfinite(pt.position));
}

}  // namespace
}  // namespace tavoc::test
