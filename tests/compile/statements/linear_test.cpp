// The planning statement `linear`: the planned axis blocks for every branch
// of the planner, worked out by hand, and its failures.
#include <gtest/gtest.h>

#include <array>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

// One 19-word axis block as its ten fields: TS, then the nine 32-bit pairs
// (TL, A, J or Vend, Va or V1, Pa or P1, Vb, Pb, V1, P1).
using Block = std::array<int32_t, 10>;

Block block(const Record& r, int axis) {
    int base = 3 + 19 * axis;
    Block b{};
    b[0] = word(r, base);
    for (int i = 1; i < 10; ++i) b[static_cast<size_t>(i)] = pair(r, base + 2 * i - 1);
    return b;
}

const char kW2[] = "WARNING: Acceleration exceeds numerical range";  // warnings 2 and 3
const char kW7[] = "WARNING: T is truncated. T is not a multiple of 5ms";
const char kW8[] = "WARNING: T is adjusted. S curve P-V-T requirement is not met";
const char kW9[] = "WARNING: T is too small";

struct PlanCase {
    const char* source;
    Block expected;
    std::vector<std::string> diags;
    const char* note;  // the line under the warning, if any
};

TEST(Linear, PlansEachBranchAsComputedByHand) {
    const PlanCase cases[] = {
        // Constant velocity, V = 1.0 -> 65536, D = 1000: x = 1000, TL = 25 * trunc(40) = 1000,
        // Vend = 1000 * 65536 / 1000 = 65536.
        {"linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n", {0, 1000, 0, 65536, 65536, 1000}, {}, nullptr},
        // D = 1010: x = 1010, TL = 1000, Vend = trunc(1010 * 65.536) = 66191, 0.9995 % off.
        {"linear(1, 0, 1.0, 1010, 1.0, 0, 0)\n",
         {0, 1000, 0, 66191, 65536, 1010},
         {kW8},
         "     Modified V =  1.009995 * 1.000000 (counts/200\346s)\n"},
        // Constant acceleration 0 -> 1.0 over D = 500: x = 500 / 65536 * 131072 = 1000,
        // TL = 1000, Vend = trunc(0.5 * 131072) - 0 = 65536, a = 65.536,
        // A = trunc(65.536 * 16384) = 1073741.
        {"linear(1, 0, 0, 500, 1.0, 0, 0)\n", {0, 1000, 1073741, 65536, 65536, 500}, {}, nullptr},
        // D = 510: x = 1020, TL = 1000, trunc(0.51 * 131072) = 66846 overshoots dV = 65536,
        // so Vend = V1; A as above.
        {"linear(1, 0, 0, 510, 1.0, 0, 0)\n", {0, 1000, 1073741, 65536, 65536, 510}, {}, nullptr},
        // S-curve, limit used as is: A = trunc(0.0015 * 32768) = 49, amax = 98; dV = 65536,
        // T = 1000, Tn = 500 / 65536 * 131072 = 1000; a1 = 65.536 <= 98 <= a2 = 131.072 -> a = 98.
        // TS = 1000 - 65536 / 98 = 331.265, TSi = 331; apk = trunc(65536 / 669 * 16384) / 16384
        // = 1604995 / 16384 = 97.9611206; R = apk * 331 = 32425.13.
        // TL = 1000 - 662 = 338, A = 1604995, J = trunc(apk / 331 * 65536) = 19395,
        // Va = trunc(R / 2) = 16212, Pa = trunc(331 * (R / 6) / 65536) = 27,
        // Vb = trunc(65536 - R / 2) = 49323, Pb = trunc(500 - 331 * (65536 - R / 6) / 65536) = 196.
        {"linear(1, 0, 0, 500, 1.0, 1000, 0.0015)\n",
         {331, 338, 1604995, 19395, 16212, 27, 49323, 196, 65536, 500},
         {},
         nullptr},
        // T = 1010 is cut to 1000 first; the rest as above.
        {"linear(1, 0, 0, 500, 1.0, 1010, 0.0015)\n",
         {331, 338, 1604995, 19395, 16212, 27, 49323, 196, 65536, 500},
         {kW7},
         "     Truncated T = 1000.000000 * 1.000000 (200\346s)\n"},
        // T = 1100 is 100 samples off Tn = 1000: T = 25 * trunc(1000 * 0.04) = 1000.
        {"linear(1, 0, 0, 500, 1.0, 1100, 0.0015)\n",
         {331, 338, 1604995, 19395, 16212, 27, 49323, 196, 65536, 500},
         {kW8},
         "     Modified T = 1000.000000 * 1.000000 (200\346s)\n"},
        // Limit reduced: A = 2.0 -> 65536, amax = 131072 > a2 = 131.072 -> a = trunc(129.76) = 129.
        // TS = 1000 - 65536 / 129 = 491.97, TSi = 491; apk = trunc(65536 / 509 * 16384) / 16384
        // = 2109512 / 16384 = 128.754394; R = 63218.41; TL = 18, J = trunc(apk / 491 * 65536)
        // = 17185, Va = 31609, Pa = trunc(491 * R / 6 / 65536) = 78, Vb = 33926,
        // Pb = trunc(500 - 491 * (65536 - R / 6) / 65536) = 87.
        {"linear(1, 0, 0, 500, 1.0, 1000, 2.0)\n",
         {491, 18, 2109512, 17185, 31609, 78, 33926, 87, 65536, 500},
         {kW2},
         "     New Acc. =  0.001968 * 1.000000 (counts/200\346s)\375\n"},
        // Limit raised: A = 0; dV = 0x5dc = 1500, T = 975, D = 11: Tn = 11 / 1500 * 131072 =
        // 961.19 (within 25). a1 = 1.538 > 0: a = trunc(1.5538) = 1 < a1, so a = 2.
        // TS = 975 - 750 = 225; apk = trunc(1500 / 750 * 16384) / 16384 = 2; R = 450.
        // TL = 525, A = 32768, J = trunc(2 / 225 * 65536) = 582, Va = 225, Pa = trunc(225 * 75
        // / 65536) = 0, Vb = 1275, Pb = trunc(11 - 225 * 1425 / 65536) = 6.
        {"linear(1, 0, 0, 11, 0x5dc, 975, 0)\n",
         {225, 525, 32768, 582, 225, 0, 1275, 6, 1500, 11},
         {kW2},
         "     New Acc. =  0.000031 * 1.000000 (counts/200\346s)\375\n"},
        // The same deceleration: a1 = -1.538, a = trunc(-1.5538) = -1, one count further from
        // zero -> -2; apk = -2, R = -450: A = -32768, J = -582, Va = 1275,
        // Pa = trunc(225 * (1500 - 75) / 65536) = 4, Vb = 225, Pb = trunc(11 - 225 * 75 / 65536)
        // = 10.
        {"linear(1, 0, 0x5dc, 11, 0, 975, 0)\n",
         {225, 525, -32768, -582, 1275, 4, 225, 10, 0, 11},
         {kW2},
         "     New Acc. = -0.000031 * 1.000000 (counts/200\346s)\375\n"},
        // Jerk phase of zero: dV = 0xfa00 = 64000, T = 1000, A = 0x20 -> amax = 64 = a1, a = 64,
        // TS = 1000 - 1000 = 0; apk = 64: plain layout TL = T, A = 64 * 16384, Vend = Vb = V1.
        // D = 488: Tn = 999.42.
        {"linear(1, 0, 0, 488, 0xfa00, 1000, 0x20)\n",
         {0, 1000, 1048576, 64000, 64000, 488},
         {},
         nullptr},
        // Reduced below the mean: V0 = 0x17a3 = 6051, V1 = 0x1b90 = 7056, dV = 1005, T = 1000,
        // D = 100: Tn = 100 * 131072 / 13107 = 1000.02. A = 2, amax = 4 > a2 = 2.01, so
        // a = trunc(1.9899) = 1 and TS = 1000 - 1005 < 0: no room for jerk phases, TSi = 0.
        // apk = trunc(1.005 * 16384) / 16384 -> A = 16465; plain layout.
        {"linear(1, 0, 0x17a3, 100, 0x1b90, 1000, 0x2)\n",
         {0, 1000, 16465, 7056, 7056, 100},
         {kW2},
         "     New Acc. =  0.000015 * 1.000000 (counts/200\346s)\375\n"},
        // T adjusted beyond 26 bits, TL within: V0 = -16773120, V1 = 16777216, S = 4096,
        // D = 1048600: Tn = 33555200 = T (warning 8). dV = 33550336, a2 = 1.99971 < amax = 2:
        // a = 1 (warning 2), TS = T - dV = 4864, apk = 1, TL = T - 9728 = 33545472,
        // A = 16384, J = trunc(65536 / 4864) = 13, R = 4864, Va = V0 + 2432,
        // Pa = trunc(4864 * (V0 + 810.67) / 65536), Vb = V1 - 2432,
        // Pb = trunc(P1 - 4864 * (V1 - 810.67) / 65536).
        {"linear(1, 0, -255.9375, 1048600, 0x1000000, 1000, 0x1)\n",
         {4864, 33545472, 16384, 13, -16770688, -1244819, 16774784, -196523, 16777216, 1048600},
         {kW8, kW2},
         "     Modified T = 33555200.000000 * 1.000000 (200\346s)\n"},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.source);
        ProgramRun run = compile_source(c.source);
        EXPECT_EQ(run.diags, c.diags);
        ASSERT_EQ(run.records.size(), 1u);
        const Record& r = run.records[0];
        EXPECT_EQ(r.opcode, 5);
        ASSERT_EQ(r.words.size(), 21u);
        EXPECT_EQ(word(r, 1), 186);
        EXPECT_EQ(word(r, 2), 1);
        EXPECT_EQ(block(r, 0), c.expected);
        if (c.note) {
            EXPECT_NE(run.listing.find(c.note), std::string::npos) << run.listing;
        }
    }
}

TEST(Linear, AccelerationNoteShowsTheComputedWholeNumber) {
    // dV = 0x8000 - 0x8001 = -1, T = Tn = 1000: a2 = -0.002, a = trunc(0.99 * a2) = 0, which
    // the note prints as 0 (not as a negative zero) before the statement fails.
    ProgramRun run = compile_source("linear(1, 0, 0x8001, 500, 0x8000, 1000, 0x1)\n");
    EXPECT_EQ(run.diags, (std::vector<std::string>{kW2, "ERROR: New Acceleration is zero"}));
    EXPECT_NE(run.log.find("\n     New Acc. =  0.000000 * 1.000000 (counts/200\346s)\375\n"),
              std::string::npos)
        << run.log;
    EXPECT_TRUE(run.records.empty());
}

TEST(Linear, ListsTheJerkOfEverySCurve) {
    ProgramRun run =
        compile_source("linear(3, 0, 0, 500, 1.0, 1000, 0.0015, 0, 0, 488, 0xfa00, 1000, 0x20)\n");
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].words.size(), 2u + 38u);
    EXPECT_EQ(block(run.records[0], 1), (Block{0, 1000, 1048576, 64000, 64000, 488}));
    // apk / TSi / 65536 = 97.9611206 / 331 / 65536; with no jerk phase the line shows 0.
    EXPECT_NE(run.listing.find("       Jerk  = 0.00000451592 (counts/200\346s^3)\n"
                               "       Jerk  = 0.00000000000 (counts/200\346s^3)\n"),
              std::string::npos)
        << run.listing;
    // The jerk line is a listing entry only, not a diagnostic of the log.
    EXPECT_EQ(run.log.find("Jerk"), std::string::npos);
}

TEST(Linear, OverrangedAccelerationWarnsAndSaturates) {
    // T = 0, D = 1, S = V0 + V1 = 5242: x = 25.004, TL = 25, Vend = trunc(131072 / 25) - V0
    // = 5242 + 16000000; a = 32005242 / 25 = 1280209.7, far beyond 131072: A saturates.
    ProgramRun up = compile_source("linear(1, 0, 0xff0bdc00, 1, 0xf4387a, 0, 0)\n");
    EXPECT_EQ(up.diags, std::vector<std::string>{kW2});
    ASSERT_EQ(up.records.size(), 1u);
    EXPECT_EQ(block(up.records[0], 0), (Block{0, 25, 2147483647, 16005242, 16005242, 1}));
    // The mirrored deceleration is as far out of range and warns the same way.
    ProgramRun down = compile_source("linear(1, 0, 0xf42400, 1, 0xff0bf07a, 0, 0)\n");
    EXPECT_EQ(down.diags, std::vector<std::string>{kW2});
    ASSERT_EQ(down.records.size(), 1u);
    EXPECT_EQ(block(down.records[0], 0), (Block{0, 25, INT32_MIN, -15994758, -15994758, 1}));
}

TEST(Linear, ExtremeInputsFailCleanlyOrStayInRange) {
    // Whole-range distances, velocities of one count unit, the shortest and longest times,
    // velocities at both ends of their range: every statement either fails with its error or
    // emits a block; the intermediate times of these inputs exceed 32 bits.
    struct ExtremeCase {
        const char* values;
        const char* last_diag;  // nullptr: a record is emitted
    };
    const ExtremeCase cases[] = {
        {"-2147483647, 0x1, 2147483647, 0x1, 0, 0", "ERROR: TL exceeds 26 bit number"},
        {"-2147483647, 0, 2147483647, 0x1, 0, 0", "ERROR: TL exceeds 26 bit number"},
        {"-2147483647, 0, 2147483647, 0x1, 25, 0", "ERROR: TS exceeds 15 bit number"},
        {"0, 0x1, 2147483647, 0x2, 536870900, 0", "ERROR: TS exceeds 15 bit number"},
        {"0, 0x1000000, 1, 0xff000001, 25, 2.0", "ERROR: TS exceeds 15 bit number"},
        {"0, 0x1000000, -1, 0xff000001, 25, 2.0", "ERROR: Negative Time (IMPOSSIBLE MOVE)"},
        {"0, 0xff000000, -1000, 0x1000000, 25, 0", "ERROR: Velocity difference is zero"},
        {"0, 0, 1, 256.0, 100, 0x1", "ERROR: Time is truncated to zero"},
        {"-2147483647, 256.0, 2147483647, 255.9, 33554425, 2.0", "ERROR: New Acceleration is zero"},
        {"0, 0x1000000, 1, 0xff000001, 0, 2.0", nullptr},
        {"2147483000, 256.0, 2147483647, 255.0, 25, 2.0", nullptr},
    };
    for (const ExtremeCase& c : cases) {
        SCOPED_TRACE(c.values);
        ProgramRun run = compile_source(std::string("linear(1, ") + c.values + ")\n");
        if (c.last_diag) {
            ASSERT_FALSE(run.diags.empty());
            EXPECT_EQ(run.diags.back(), c.last_diag);
            EXPECT_TRUE(run.records.empty());
        } else {
            EXPECT_EQ(run.records.size(), 1u);
        }
    }
    // V0 = 16777216, V1 = -16777215, D = 1, T = 0: S = 1, x = 131072, TL = 131050,
    // Vend = trunc(131072 / 131050) - V0 = -16777215 = V1, a = -33554431 / 131050 = -256.0429,
    // A = trunc(a * 16384) = -4195007.
    ProgramRun run = compile_source("linear(1, 0, 0x1000000, 1, 0xff000001, 0, 2.0)\n");
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(block(run.records[0], 0), (Block{0, 131050, -4195007, -16777215, -16777215, 1}));
}

struct FailCase {
    std::string source;
    std::vector<std::string> diags;
};

// Each source fails with exactly these diagnostics and emits nothing.
void check_failures(const std::vector<FailCase>& cases) {
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.source);
        ProgramRun run = compile_source(c.source);
        EXPECT_EQ(run.diags, c.diags);
        EXPECT_TRUE(run.records.empty());
    }
}

TEST(Linear, PlanningFailuresEmitNothing) {
    check_failures({
        {"linear(1, 0, 0, 100, 0, 1000, 1.0)\n", {"ERROR: Invalid velocity"}},
        {"linear(1, 0, 1.0, 100, -1.0, 0, 1.0)\n", {"ERROR: Invalid velocity"}},
        {"linear(1, 0, 1.0, 100, -1.0, 1000, 1.0)\n", {"ERROR: Velocity difference is zero"}},
        {"linear(1, 5, 0, 5, 1.0, 1000, 1.0)\n", {"ERROR: Bad Positions"}},
        {"linear(1, 0, 0, 500, 1.0, 10, 1.0)\n", {kW7, "ERROR: Time is truncated to zero"}},
        {"linear(1, 0, 1.0, 10, 1.0, 0, 0)\n", {"ERROR: Time is truncated to zero"}},
        {"linear(1, 500, 0, 0, 1.0, 1000, 1.0)\n", {"ERROR: Negative Time (IMPOSSIBLE MOVE)"}},
        // dV = 1, T = 131075, a2 = 1.5e-5 < amax = 2: a = trunc(0.99 * a2) = 0.
        {"linear(1, 0, 0, 1, 0x1, 131075, 0x1)\n", {kW2, "ERROR: New Acceleration is zero"}},
        // T = 100000 = Tn, A = 16, a = trunc(0.99 * 1.31) = 1: TS = 100000 - 65536 > 32768.
        {"linear(1, 0, 0, 50000, 1.0, 100000, 0.0005)\n", {kW2, "ERROR: TS exceeds 15 bit number"}},
        // x = 2e9 * 65536 samples: error 64, the axis is still planned, no record.
        {"linear(1, 0, 0x1, 2000000000, 0x1, 0, 0)\n", {"ERROR: TL exceeds 26 bit number"}},
        // T beyond 26 bits, and its natural time Tn = 10 then truncates to zero.
        {"linear(1, 0, 0, 5, 1.0, 40000000, 1.0)\n",
         {"ERROR: TL exceeds 26 bit number", kW9, kW8, "ERROR: Time is truncated to zero"}},
        // The natural time Tn = 2e9 * 65536 replacing T runs into the 15-bit jerk phase limit.
        {"linear(1, 0, 0, 2000000000, 0x2, 1000, 0)\n",
         {kW8, kW2, "ERROR: TS exceeds 15 bit number"}},

        // Constant acceleration over x = 2e9 / 3 * 131072 samples.
        {"linear(1, 0, 0x1, 2000000000, 0x2, 0, 0)\n", {"ERROR: TL exceeds 26 bit number"}},
    });
}

TEST(Linear, ArgumentErrors) {
    const std::string axis = "0, 1.0, 1000, 1.0, 0, 0";
    check_failures({
        {"linear(1, 0, 1.0, 1000, 1.0, 0)\n", {"ERROR: Too Few Arguments"}},
        {("linear(3, " + axis + ")\n"), {"ERROR: Too Few Arguments"}},
        {("linear(1, " + axis + ", " + axis + ")\n"), {"ERROR: Too Many Arguments"}},
        {("linear(15, " + axis + ", " + axis + ", " + axis + ", " + axis + ", 0)\n"),
         {"ERROR: Too Many Arguments"}},
        {"linear(1, 0, var1, 1000, 1.0, 0, 0)\n", {"ERROR: Number is Expected"}},
        {"linear(1, 0 1.0, 1000, 1.0, 0, 0)\n", {"ERROR:  ',' Expected"}},
        {"linear(var1, 0, 1.0, 1000, 1.0, 0, 0)\n", {"ERROR: Invalid axes code"}},
        {"linear 1, 0)\n", {"ERROR: Syntax Error: missing ( "}},
    });
}

TEST(Linear, RangeOfEveryValue) {
    // {P0, V0, P1, V1, T, A} of one axis, and whether it is error 9.
    struct RangeCase {
        const char* values;
        bool out_of_range;
    };
    const RangeCase cases[] = {
        {"-2147483647, 1.0, 2147483647, 1.0, 0, 0", false},  // error 64, not 9
        {"0, 256.0, 1000, 256.0, 0, 0", false},
        {"0, -256.0, -1000, -256.0, 0, 0", false},
        {"0, 256.0001, 1000, 256.0001, 0, 0", true},  // beyond 16777216 once scaled
        {"0, 0x1000000, 1000, 0x1000000, 0, 0", false},
        {"0, 0x1000001, 1000, 0x1000001, 0, 0", true},  // beyond the written range
        {"0, 0, 500, 1.0, 536870900, 0", false},
        {"0, 0, 500, 1.0, 536870912, 0", true},  // written in range, beyond 29 bits as a time
        {"0, 0, 500, 1.0, -1, 0", true},
        {"0, 0, 500, 1.0, 1000, 2.0", false},
        {"0, 0, 500, 1.0, 1000, 2.0001", true},
        {"0, 0, 500, 1.0, 1000, 0x10000", false},
        {"0, 0, 500, 1.0, 1000, 0x10001", true},
        {"0, 0, 500, 1.0, 1000, -1", true},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.values);
        ProgramRun run = compile_source(std::string("linear(1, ") + c.values + ")\n");
        bool range_error = false;
        for (const std::string& d : run.diags) range_error |= d == "ERROR: Number out of range";
        EXPECT_EQ(range_error, c.out_of_range);
    }
}

}  // namespace
}  // namespace tavoc::test
