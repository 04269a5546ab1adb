/*
 * Turns the 19-word axis blocks of a `linear` record into motion phases of constant jerk, and
 * those into sampled points in user units. decode_linear cuts a record into blocks by its axis
 * mask, and compute_profile rebuilds the phases of one block. The start of a move is not stored,
 * so it is worked back from later positions and velocities. The arithmetic stays in samples and
 * velocity words until user_phase and the to_per_ helpers convert it. evaluate_profile needs a
 * profile that compute_profile has filled, since it reads only the converted phases.
 */
#include "checks/profile.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace tavoc {

namespace {

constexpr double kSamplesPerSecond = 5000.0;
constexpr double kVelocityScale = 65536.0;  // velocity words per count/sample
constexpr double kAccScale = 16384.0;       // A words per velocity word per sample

// Low word first. The casts to unsigned keep the shift defined when the high word has its top bit
// set: 0xFFFF, 0xFFFF gives -1.
int32_t pair_at(const uint16_t* w, int k) {
    return static_cast<int32_t>(static_cast<uint32_t>(w[k]) | static_cast<uint32_t>(w[k + 1])
                                                                  << 16);
}

// One phase in controller units: time in samples, velocity in velocity
// words, acceleration in velocity words per sample, jerk per sample^2,
// position in counts.
struct RawPhase {
    PhaseKind kind;
    int64_t start, length;  // TS + TL can pass INT32_MAX in a block no planner writes
    double p0, v0, a0, j;
};

// tau counts samples from the phase's own start, not the move's. The sum is in velocity words
// times samples, so one division by the scale gives counts: v0 = 65536 over 10 samples moves 10
// counts.
double raw_position(const RawPhase& r, double tau) {
    return r.p0 + (r.v0 * tau + r.a0 * tau * tau / 2 + r.j * tau * tau * tau / 6) / kVelocityScale;
}
double raw_velocity(const RawPhase& r, double tau) {
    return r.v0 + r.a0 * tau + r.j * tau * tau / 2;
}
double raw_acceleration(const RawPhase& r, double tau) {
    return r.a0 + r.j * tau;
}

// Each further derivative takes one more factor of 5000: a velocity word of 65536 is 5000
// counts/s, the same figure as an acceleration is 25,000,000 counts/s^2.
double to_per_s(double v) {
    return v / kVelocityScale * kSamplesPerSecond;
}
double to_per_s2(double a) {
    return a / kVelocityScale * kSamplesPerSecond * kSamplesPerSecond;
}
double to_per_s3(double j) {
    return j / kVelocityScale * kSamplesPerSecond * kSamplesPerSecond * kSamplesPerSecond;
}

Phase user_phase(const RawPhase& r) {
    Phase p;
    p.kind = r.kind;
    p.start_sample = r.start;
    p.end_sample = r.start + r.length;
    p.start_ms = r.start / kSamplesPerMs;
    p.end_ms = p.end_sample / kSamplesPerMs;
    p.p0 = r.p0;
    p.v0 = to_per_s(r.v0);
    p.a0 = to_per_s2(r.a0);
    p.jerk = to_per_s3(r.j);
    p.p1 = raw_position(r, r.length);
    p.v1 = to_per_s(raw_velocity(r, r.length));
    p.a1 = to_per_s2(raw_acceleration(r, r.length));
    return p;
}

// The phase of steady motion between the jerk phases (or the only one).
PhaseKind steady_kind(double acc) {
    return acc == 0 ? PhaseKind::constant_velocity : PhaseKind::constant_acceleration;
}

bool saturated(int32_t v) {
    return v == INT32_MAX || v == INT32_MIN;
}

// Phases of the S-curve layout, start implied by Va and Pa (see the header),
// into out[0..2]; their number.
size_t scurve_phases(const AxisBlock& b, RawPhase* out) {
    // Needs TS > 0, which the scurve flag guarantees, as TS is a divisor below. Acceleration
    // climbs from 0 to apk, so the velocity gained is half of r = apk * TS: with apk = 100 and TS
    // = 10, v0 is Va - 500. Integrating the same ramp gives the distance taken off Pa.
    const double ts = b.ts;
    const double apk = b.acc / kAccScale;
    const double r = apk * ts;
    const double v0 = b.va - r / 2;
    const double p0 = b.pa - ts * (v0 + r / 6) / kVelocityScale;
    size_t n = 0;
    out[n++] = {PhaseKind::jerk_up, 0, b.ts, p0, v0, 0.0, apk / ts};
    double pb = raw_position(out[0], ts);  // = Pa
    // With TL = 0 there is no steady phase and no division; the last blend then starts at Pa.
    // Otherwise its start is carried on from this phase, not read from the Pb word, and
    // compute_profile reports the difference as mismatch.
    if (b.tl > 0) {
        const double a = (static_cast<double>(b.vb) - b.va) / b.tl;
        out[n++] = {steady_kind(a), b.ts, b.tl, pb, static_cast<double>(b.va), a, 0.0};
        pb = raw_position(out[1], b.tl);
    }
    // The last blend from Vb to V1, its acceleration falling to zero.
    const double dv = static_cast<double>(b.v1) - b.vb;
    // Acceleration starts at 2 dv / TS so that its fall to zero adds exactly dv: for dv = 600 and
    // TS = 20 it is 60 with jerk -3, and 1200 - 600 = 600. A negative dv gives positive jerk under
    // the same phase kind.
    out[n++] = {PhaseKind::jerk_down,
                static_cast<int64_t>(b.ts) + b.tl,
                b.ts,
                pb,
                static_cast<double>(b.vb),
                2 * dv / ts,
                -2 * dv / (ts * ts)};
    return n;
}

// Worked back from the end, where Vend and P1 hold. With a = 2, TL = 100 and Vend = 1000, v0 is
// 800 and the distance is the mean velocity 900 times 100, divided by the velocity scale.
size_t plain_phases(const AxisBlock& b, RawPhase* out) {
    const double a = b.acc / kAccScale;
    const double tl = b.tl;
    const double v0 = b.vend - a * tl;
    const double p0 = b.p1 - (v0 + b.vend) / 2 * tl / kVelocityScale;
    out[0] = {steady_kind(a), 0, b.tl, p0, v0, a, 0.0};
    return 1;
}

}  // namespace

// Words beyond the nineteenth are ignored. On failure `out` keeps its old contents.
bool decode_axis_block(const uint16_t* words, size_t count, AxisBlock& out, std::string& error) {
    if (words == nullptr || count < static_cast<size_t>(kAxisBlockWords)) {
        error = "an axis block needs 19 words, " + std::to_string(count) + " given";
        return false;
    }
    AxisBlock b;
    b.ts = words[0];
    // The first word alone selects the layout; the same offsets mean different values in the two
    // branches below.
    b.scurve = b.ts > 0;
    b.tl = pair_at(words, 1);
    b.acc = pair_at(words, 3);
    if (b.scurve) {
        b.jerk = pair_at(words, 5);
        b.va = pair_at(words, 7);
        b.pa = pair_at(words, 9);
        b.vb = pair_at(words, 11);
        b.pb = pair_at(words, 13);
        b.v1 = pair_at(words, 15);
        b.p1 = pair_at(words, 17);
    } else {
        b.vend = pair_at(words, 5);
        b.v1 = pair_at(words, 7);
        b.p1 = pair_at(words, 9);
        for (int k = 11; k < kAxisBlockWords; ++k) b.tail_nonzero |= words[k] != 0;
    }
    out = b;
    return true;
}

bool decode_linear(const std::vector<uint16_t>& words, LinearRecord& out, std::string& error) {
    // Cleared in place: a caller that decodes record after record keeps the
    // vectors' room.
    out.mask = 0;
    out.axes.clear();
    out.blocks.clear();
    if (words.size() < 2) {
        error = "the record has no axis mask";
        return false;
    }
    out.mask = words[1];
    for (int bit = 0; bit < 8; ++bit)
        if (out.mask & (1 << bit)) out.axes.push_back(bit + 1);
    // The size check above keeps this unsigned subtraction from wrapping. A short record still
    // yields its whole blocks along with the error: mask 5 names axes 1 and 3 and asks for 40
    // words, so 30 words give one block, for axis 1.
    const size_t whole = (words.size() - 2) / kAxisBlockWords;
    const size_t n = std::min(whole, out.axes.size());
    for (size_t i = 0; i < n; ++i) {
        AxisBlock b;
        std::string ignored;
        decode_axis_block(words.data() + 2 + i * kAxisBlockWords, kAxisBlockWords, b, ignored);
        out.blocks.push_back(b);
    }
    // Must be taken before the resize, which drops axes without a block so that axes[i] and
    // blocks[i] stay paired.
    const size_t expected = 2 + out.axes.size() * kAxisBlockWords;
    out.axes.resize(n);
    if (words.size() != expected) {
        error = "the record has " + std::to_string(words.size()) + " words; its axis mask " +
                std::to_string(out.mask) + " asks for " + std::to_string(expected);
        return false;
    }
    return true;
}

const char* phase_name(PhaseKind kind) {
    switch (kind) {
        case PhaseKind::jerk_up:
            return "jerk up";
        case PhaseKind::constant_acceleration:
            return "constant acceleration";
        case PhaseKind::constant_velocity:
            return "constant velocity";
        case PhaseKind::jerk_down:
            return "jerk down";
    }
    return "";
}

// `b` must not refer to out.block, because `out` is reset before `b` is read. On failure `out`
// holds the block but no phases or points.
bool compute_profile(const AxisBlock& b, Profile& out, std::string& error, int points_per_phase) {
    {
        // Reset in place (a caller that computes profile after profile keeps
        // the vectors' room).
        std::vector<Phase> phases = std::move(out.phases);
        std::vector<ProfilePoint> points = std::move(out.points);
        std::vector<std::string> notes = std::move(out.notes);
        phases.clear();
        points.clear();
        notes.clear();
        out = Profile{};
        out.phases = std::move(phases);
        out.points = std::move(points);
        out.notes = std::move(notes);
    }
    out.block = b;
    if (b.tl < 0) {
        error = "negative TL (" + std::to_string(b.tl) + " samples)";
        return false;
    }
    // An S-curve block with TL = 0 passes, since its two jerk phases still move the axis.
    if (!b.scurve && b.tl == 0) {
        error = "a block without jerk phases and with TL = 0 has no motion";
        return false;
    }
    RawPhase raw_store[3];
    const size_t raw_count = b.scurve ? scurve_phases(b, raw_store) : plain_phases(b, raw_store);
    const std::span<const RawPhase> raw(raw_store, raw_count);
    for (const RawPhase& r : raw) out.phases.push_back(user_phase(r));

    const int steps = std::clamp(points_per_phase, 1, 1000);
    for (const RawPhase& r : raw) {
        // Each phase gives its start but not its end, so a shared boundary appears once, with the
        // later phase's values. The end of the move is added after the loop: three phases at 20
        // steps make 61 points.
        for (int k = 0; k < steps; ++k) {
            double tau = static_cast<double>(r.length) * k / steps;
            out.points.push_back({(r.start + tau) / kSamplesPerMs, raw_position(r, tau),
                                  to_per_s(raw_velocity(r, tau)),
                                  to_per_s2(raw_acceleration(r, tau))});
        }
    }
    const RawPhase& last = raw.back();
    const double end = last.length;
    out.points.push_back({(last.start + end) / kSamplesPerMs, raw_position(last, end),
                          to_per_s(raw_velocity(last, end)),
                          to_per_s2(raw_acceleration(last, end))});

    out.total_ms = out.points.back().t_ms;
    out.start_position = raw.front().p0;
    out.start_velocity = to_per_s(raw.front().v0);
    out.end_position = out.points.back().position;
    out.end_velocity = out.points.back().velocity;
    out.end_error = out.end_position - b.p1;
    const double tl = b.tl;
    if (b.scurve) {
        // Compares the stored distance Pb - Pa with the one the velocities imply: Va = Vb = 65536
        // over TL = 100 is 100 counts, so a stored 101 gives a mismatch of 1.
        out.mismatch = (static_cast<double>(b.pb) - b.pa) -
                       (static_cast<double>(b.va) + b.vb) * tl / (2 * kVelocityScale);
        out.rounding_bound = 1 + tl / 65536 + b.ts / 196608.0;
        // Kept beside the phases, whose jerk comes from A and TS instead of this word.
        out.jerk_from_word = jerk_per_s3(b.jerk);
    } else {
        // One unit of Vend shifts the implied start by TL / 65536 counts, and one unit of A by
        // TL^2 / 2^31. At TL = 65536 that is 1 + 2 = 3 counts.
        out.rounding_bound = tl / 65536 + tl * tl / 2147483648.0;
        if (b.v1 != b.vend)
            out.notes.push_back("the move ends at Vend; the controller takes V1 afterwards");
        if (b.tail_nonzero) out.notes.push_back("words 11 to 18 of the block are not zero");
    }
    if (saturated(b.acc))
        out.notes.push_back(
            "A is saturated: the planned acceleration does not fit the record, so the start "
            "implied by the record is not the statement's");
    return true;
}

ProfilePoint evaluate_profile(const Profile& profile, double t_ms) {
    ProfilePoint pt;
    if (profile.phases.empty()) return pt;
    t_ms = std::clamp(t_ms, 0.0, profile.total_ms);
    const Phase* ph = &profile.phases.back();
    for (const Phase& p : profile.phases) {
        // A time on a boundary belongs to the earlier phase, unlike in the points list, so
        // acceleration and jerk can differ between the two there.
        if (t_ms <= p.end_ms) {
            ph = &p;
            break;
        }
    }
    const double s = (t_ms - ph->start_ms) / 1000.0;
    pt.t_ms = t_ms;
    pt.position = ph->p0 + ph->v0 * s + ph->a0 * s * s / 2 + ph->jerk * s * s * s / 6;
    pt.velocity = ph->v0 + ph->a0 * s + ph->jerk * s * s / 2;
    pt.acceleration = ph->a0 + ph->jerk * s;
    pt.jerk = ph->jerk;
    return pt;
}

double velocity_per_s(double velocity_word) {
    return to_per_s(velocity_word);
}
double acceleration_per_s2(double accel_word) {
    return to_per_s2(accel_word / kAccScale);
}
// The jerk word carries a further factor of 65536 over velocity words per sample^2.
double jerk_per_s3(double jerk_word) {
    return to_per_s3(jerk_word / kVelocityScale);
}
// A limit of 32768 is 1 count per sample^2, or 25,000,000 counts/s^2.
double input_acceleration_per_s2(double limit) {
    // The statement's limit counts per sample^2 x 32768: twice that in
    // velocity words per sample.
    return to_per_s2(2 * limit);
}

}  // namespace tavoc
