// The motion profile that one axis block of a `linear` record describes:
// its phases and a sampled position, velocity and acceleration over time.
//
// The planner writes each axis of a `linear` statement as a block of 19
// words, in one of two layouts (word 0 tells which):
//
//   word   S-curve layout (TS > 0)    plain layout (word 0 = 0)
//   0      TS                         0
//   1, 2   TL                         TL
//   3, 4   A                          A
//   5, 6   J                          Vend
//   7, 8   Va                         V1
//   9, 10  Pa                         P1
//   11-18  Vb, Pb, V1, P1             zero
//
// Pairs are signed 32-bit values, low word first; TS is one unsigned word.
// The controller's units: times in servo samples of 200 us, positions in
// counts, velocities in counts per sample x 65536, the planned acceleration A
// in counts per sample^2 x 2^30 (velocity units per sample x 16384), the jerk
// J in velocity units per sample^2 x 65536.
//
// An S-curve is jerk phase (TS samples, the acceleration builds up to A),
// constant acceleration (TL samples), jerk phase (TS samples, back to zero).
// The record carries the phase boundaries as checkpoints: Va, Pa at the end
// of the first phase, Vb, Pb at the start of the last, V1, P1 at the end. The
// record does not carry the start: it is implied, V0 = Va - A TS / 32768 and
// P0 from Pa. The plain layout is one phase of TL samples at the constant
// acceleration A (zero for a constant-velocity move) that ends at Vend and
// P1; the controller goes on with V1 afterwards.
//
// Drawing rules. The velocity passes through the record's checkpoints
// exactly (Va, Vb, V1; Vend for the plain layout), the acceleration follows A
// and the jerk phases are the quadratic velocity blends the words describe
// (J itself is rounded: the blends use A / TS, and J is shown beside it).
// The position is the integral of that velocity, continuous everywhere: an
// S-curve starts at the P0 implied by Pa and passes Pa exactly; the plain
// layout, whose only position is P1, ends at P1.
//
// How close the end comes to P1 (S-curve). Every checkpoint is truncated
// toward zero from the planner's real values, and A carries the peak
// acceleration exactly (the planner rounds it to 1/16384 first). Working the
// truncations through the integral, the drawn end position p(T) satisfies
//
//     | p(T) - P1 + m | < 1 + TL / 65536 + TS / 196608 counts,
//
// where m = D - (V0 + V1) T / 131072 is the distance the planned time T
// leaves uncovered at the mean velocity. m is 0 when T is the time the
// distance needs; the planner keeps a T within 25 samples of it (and rounds
// it to the 5 ms grid), so m can reach 25 samples of mean velocity: the
// record's positions then ask for m counts more than its velocities cover.
// `mismatch` estimates m from the record alone,
// (Pb - Pa) - (Va + Vb) TL / 131072, and |p(T) - P1 + mismatch| < 1 + TS /
// 196608 always holds. For the plain layout the start implied by P1 lies
// within TL / 65536 + TL^2 / 2^31 counts of the statement's P0 when its
// time covers its distance (the same m otherwise).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavoc {

// Servo samples per millisecond and the words of one axis block.
inline constexpr double kSamplesPerMs = 5.0;
inline constexpr int kAxisBlockWords = 19;
// Word 1 of a `linear` record (opcode 5).
inline constexpr int kLinearCommand = 186;

// One axis block as the record carries it, controller units.
struct AxisBlock {
    bool scurve = false;                     // word 0 above 0
    int ts = 0;                              // samples per jerk phase
    int32_t tl = 0;                          // samples of constant acceleration (or velocity)
    int32_t acc = 0;                         // A
    int32_t jerk = 0;                        // J (S-curve layout)
    int32_t va = 0, pa = 0, vb = 0, pb = 0;  // checkpoints (S-curve layout)
    int32_t vend = 0;                        // plain layout
    int32_t v1 = 0, p1 = 0;
    bool tail_nonzero = false;  // plain layout with words 11..18 not all zero
};

// Decodes the 19 words at `words`; false with `error` set when fewer than 19
// are given.
bool decode_axis_block(const uint16_t* words, size_t count, AxisBlock& out, std::string& error);

// A whole `linear` record: word 1 the command code, word 2 the axis mask,
// then the blocks.
struct LinearRecord {
    int mask = 0;
    std::vector<int> axes;  // axis number (1..8 by mask bit) of each block
    std::vector<AxisBlock> blocks;
};

// `words` are words 1.. of the record. False with `error` set when the words
// do not make whole blocks for the mask (the blocks that are whole are still
// decoded).
bool decode_linear(const std::vector<uint16_t>& words, LinearRecord& out, std::string& error);

enum class PhaseKind { jerk_up, constant_acceleration, constant_velocity, jerk_down };
const char* phase_name(PhaseKind kind);

// User units of the profile: time in ms, position in counts, velocity in
// counts/s, acceleration in counts/s^2, jerk in counts/s^3.
struct Phase {
    PhaseKind kind = PhaseKind::constant_velocity;
    int64_t start_sample = 0, end_sample = 0;
    double start_ms = 0, end_ms = 0;
    // At the start; with s the seconds since the start, position =
    // p0 + v0 s + a0 s^2 / 2 + jerk s^3 / 6.
    double p0 = 0, v0 = 0, a0 = 0, jerk = 0;
    double p1 = 0, v1 = 0, a1 = 0;  // at the end
};

struct ProfilePoint {
    double t_ms = 0;
    double position = 0, velocity = 0, acceleration = 0;
    double jerk = 0;  // counts/s^3 (set by evaluate_profile)
};

struct Profile {
    AxisBlock block;
    std::vector<Phase> phases;
    std::vector<ProfilePoint> points;  // phase starts and ends included
    double total_ms = 0;
    double start_position = 0, start_velocity = 0;  // implied by the record
    double end_position = 0, end_velocity = 0;      // of the drawn profile
    double end_error = 0;  // end_position - P1 (0 for the plain layout, by construction)
    // S-curve: counts the record's positions ask for beyond what its
    // velocities cover (see above); 0 for the plain layout.
    double mismatch = 0;
    // Rounding bound: S-curve, on |end_error + m|; plain, on the start
    // implied against the statement's P0.
    double rounding_bound = 0;
    double jerk_from_word = 0;  // J converted, counts/s^3 (S-curve layout)
    // Things a reader must know: a saturated A, a non-zero tail, V1 != Vend.
    std::vector<std::string> notes;
};

// Computes the profile of a decoded block. `points_per_phase` (clamped to
// 1..1000) is the number of even steps each phase is sampled in. False with
// `error` set for a block no planner writes (a negative time, a plain block
// without time).
bool compute_profile(const AxisBlock& block, Profile& out, std::string& error,
                     int points_per_phase = 16);

// Position, velocity, acceleration and jerk of the profile at `t_ms`
// (clamped to the profile's time span).
ProfilePoint evaluate_profile(const Profile& profile, double t_ms);

// Controller units to user units.
double velocity_per_s(double velocity_word);     // counts/sample x 65536 -> counts/s
double acceleration_per_s2(double accel_word);   // A -> counts/s^2
double jerk_per_s3(double jerk_word);            // J -> counts/s^3
double input_acceleration_per_s2(double limit);  // statement's limit, x 32768 -> counts/s^2

}  // namespace tavoc
