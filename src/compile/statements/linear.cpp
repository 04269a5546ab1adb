// Straight-line moves. linear_move and linear_move_t pass positions with
// velocities or times to the controller; linear plans every axis on the host
// (constant velocity, constant acceleration or an S-curve with jerk-limited
// transitions) on the controller's 5 ms grid of 25 servo samples and sends
// the planned profile as one 19-word block per axis.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "compile/args.h"
#include "compile/handlers.h"
#include "compile/statements/motion.h"
#include "core/diagnostics.h"
#include "lexer/numbers.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

constexpr int kLinearMoveT = 187;

// Largest time the controller's 26-bit TL field holds, and the 15-bit TS.
constexpr double kMaxTime26 = 33554432.0;
constexpr double kMaxJerkPhase = 32768.0;
// Largest planned acceleration whose x 16384 still fits 32 bits.
constexpr double kMaxAccel = 131072.0;

// Input time of linear, in samples, and its acceleration limit; both are
// planning inputs and never written to the record as they stand.
constexpr MotionQuantity kPlanTime{0.0, 2147483647.0, 1.0, 5, 0};
constexpr MotionQuantity kPlanAccel{0.0, 65536.0, 32768.0, 2, 0};

const MotionQuantity* const kPlanValues[] = {&kMotionPosition, &kMotionVelocity, &kMotionPosition,
                                             &kMotionVelocity, &kPlanTime,       &kPlanAccel};
const MotionQuantity* const kMoveValues[] = {&kMotionPosition, &kMotionVelocity};
const MotionQuantity* const kMoveTValues[] = {&kMotionPosition, &kMotionMoveTime};

constexpr int kNoteSize = 160;

// Truncation toward zero into 64 bits, saturating; the planner's
// intermediate times can exceed 32 bits for absurd inputs (which then fail
// with error 64) and must not overflow on the way.
int64_t trunc64(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

int clamp_int(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

// The six values of one axis, in the order they are written.
enum Field { kP0, kV0, kP1, kV1, kT, kA };

// The values of one axis of linear, and its planned profile.
struct Segment {
    int p0 = 0, v0 = 0, p1 = 0, v1 = 0, t = 0, a = 0;
    bool scurve = false;  // S-curve layout (TS > 0) or plain layout
    int ts = 0, tl = 0, acc = 0, jerk = 0, va = 0, pa = 0, vb = 0, pb = 0, vend = 0;
    // For the located diagnostics: where each value stands, and the axis.
    TokenPlace at[6];
    int axis = 0;
};

// The axis (1 to 4) of the k-th block of a move over the axes of `mask`.
int nth_axis(int mask, int k) {
    for (int axis = 1; axis <= 4; ++axis)
        if ((mask >> (axis - 1)) & 1 && k-- == 0) return axis;
    return 0;
}

// The messages of planning concern one value of one axis, which the
// located diagnostic points at and names (the listing keeps its caret).
void concern(PassContext& ctx, const Segment& s, Field f) {
    ctx.about = About{s.at[f], s.axis};
}

void warn_with_value(PassContext& ctx, int warning, const char* fmt, double x, int type) {
    if (!reporting(ctx)) return;
    char note[kNoteSize] = {};
    format_user_value(ctx, note, kNoteSize, fmt, x, type);
    warning_at_token_with_text(ctx, warning, note);
}

void warn_time(PassContext& ctx, int warning, const char* fmt, int64_t t) {
    warn_with_value(ctx, warning, fmt, static_cast<double>(t), VT_TIME29);
}

void warn_acceleration(PassContext& ctx, int warning, double a) {
    warn_with_value(ctx, warning, "  New Acc. = %9.6f * %f (counts/200\346s)\375", a / 65536.0,
                    VT_ACCELERATION);
}

void set_plain(Segment& s, int64_t tl, int acc, int vend) {
    s.scurve = false;
    s.ts = 0;
    s.tl = clamp_int(tl);
    s.acc = acc;
    s.vend = vend;
}

// V0 = V1: the whole move at one velocity, its time cut to the grid.
bool plan_constant_velocity(PassContext& ctx, Segment& s, double d, bool* too_long) {
    double v = s.v0;
    double x = std::fabs(d / v * 65536.0);
    concern(ctx, s, kP1);  // the time is the distance's
    if (x > kMaxTime26) {
        error_at_token(ctx, 64);
        *too_long = true;
    }
    int64_t tl = 25 * trunc64(x * 0.04);
    if (tl == 0) return fail_at_token(ctx, 61);
    int vend = clamp_int(trunc64(d * 65536.0 / static_cast<double>(tl)));
    concern(ctx, s, kV0);
    if (std::fabs(static_cast<double>(vend) - v) / std::fabs(v) * 100.0 > 0.5)
        warn_with_value(ctx, 8, "  Modified V = %9.6f * %f (counts/200\346s)", vend / 65536.0,
                        VT_VELOCITY);
    set_plain(s, tl, 0, vend);
    return true;
}

// T = 0: constant acceleration, the time taken from the mean velocity.
bool plan_constant_acceleration(PassContext& ctx, Segment& s, double d, bool* too_long) {
    int sum = s.v0 + s.v1;
    concern(ctx, s, kV1);
    if (sum == 0) return fail_at_token(ctx, 33);
    concern(ctx, s, kP1);  // the time is the distance's
    double x = std::fabs(d / sum * 131072.0);
    int64_t tl = 25 * (trunc64(x) / 25);
    if (tl == 0) return fail_at_token(ctx, 61);
    int64_t vend = trunc64(d / static_cast<double>(tl) * 131072.0) - s.v0;
    int64_t dv = static_cast<int64_t>(s.v1) - s.v0;
    if (std::llabs(vend - s.v0) > std::llabs(dv)) vend = s.v1;
    double a = static_cast<double>(vend - s.v0) / static_cast<double>(tl);
    // Beyond this magnitude A no longer fits its 32-bit word pair, for a
    // deceleration as much as for an acceleration.
    concern(ctx, s, kV1);
    if (std::fabs(a) > kMaxAccel) warning_at_token(ctx, 2);
    concern(ctx, s, kP1);
    if (x > kMaxTime26) {
        error_at_token(ctx, 64);
        *too_long = true;
    }
    set_plain(s, tl, trunc_int(a * 16384.0), clamp_int(vend));
    return true;
}

// T > 0: S-curve from V0 to V1 in T with jerk phases of TS at both ends.
bool plan_scurve(PassContext& ctx, Segment& s, double d, bool* too_long) {
    int64_t t = s.t;
    const double dv = static_cast<double>(s.v1) - s.v0;
    const int sum = s.v0 + s.v1;
    concern(ctx, s, kT);
    if (t % 25 != 0) {
        t = 25 * (t / 25);
        warn_time(ctx, 7, "  Truncated T = %f * %f (200\346s)", t);
    }
    if (t == 0) return fail_at_token(ctx, 61);
    if (t > kMaxTime26) {
        error_at_token(ctx, 64);
        *too_long = true;
    } else if (t < 100) {
        warning_at_token(ctx, 9);
    }
    concern(ctx, s, kV1);
    if (sum == 0) return fail_at_token(ctx, 63);
    double tn = d / sum * 131072.0;
    concern(ctx, s, kP1);
    if (tn < 0) return fail_at_token(ctx, 57);
    concern(ctx, s, kT);
    if (tn < 100) warning_at_token(ctx, 9);
    if (tn > static_cast<double>(t + 25) || tn < static_cast<double>(t - 25)) {
        t = 25 * trunc64(tn * 0.04);
        warn_time(ctx, 8, "  Modified T = %f * %f (200\346s)", t);
        if (t == 0) return fail_at_token(ctx, 61);
    }
    const double td = static_cast<double>(t);
    const double amax = 2.0 * s.a;
    const double a2 = 2.0 * dv / td;
    const double a1 = dv / td;
    double a = amax;
    concern(ctx, s, kA);
    // The planned acceleration is a whole number (a small negative one
    // becomes 0, never a negative zero, which the note would print as such).
    if (std::fabs(a2) < amax) {
        a = static_cast<double>(trunc64(0.99 * a2));
        warn_acceleration(ctx, 2, a);
    } else if (std::fabs(a1) > amax) {
        a = static_cast<double>(trunc64(1.01 * a1));
        // One count further from zero when truncation left it below the mean.
        if (std::fabs(a) < std::fabs(a1)) a += a1 < 0 ? -1.0 : 1.0;
        warn_acceleration(ctx, 3, a);
    }
    if (a == 0) return fail_at_token(ctx, 62);
    double ts = td - std::fabs(dv / a);
    // A reduced acceleration can fall short of the mean one; such a segment
    // has no room for jerk phases and is planned without them.
    if (ts < 0) ts = 0;
    int64_t tsi = trunc64(ts);
    // Only times far beyond 26 bits (refused with error 64) lose |dV / a| to
    // rounding; the peak acceleration must still divide by a positive time.
    if (tsi > t - 1) tsi = t - 1;
    const double apk = std::trunc(dv / static_cast<double>(t - tsi) * 16384.0) / 16384.0;
    concern(ctx, s, kT);
    if (ts > kMaxJerkPhase) return fail_at_token(ctx, 65);
    // A T adjusted to the natural time may exceed 26 bits; what the
    // controller gets is TL, which the jerk phases shorten. (With TS within
    // 15 bits and a whole-number acceleration of at least 1, TL stays below
    // |dV| + 1; the check guards the record field all the same.)
    const int64_t tl = tsi > 0 ? t - 2 * tsi : t;
    if (tl > kMaxTime26 && !*too_long) {
        error_at_token(ctx, 64);
        *too_long = true;
    }

    const double tsd = static_cast<double>(tsi);
    const double r = apk * tsd;
    s.acc = trunc_int(apk * 16384.0);
    s.va = trunc_int(s.v0 + r / 2);
    s.pa = trunc_int(s.p0 + tsd * (s.v0 + r / 6) / 65536.0);
    s.vb = trunc_int(s.v1 - r / 2);
    s.pb = trunc_int(s.p1 - tsd * (s.v1 - r / 6) / 65536.0);
    // Without jerk phases the profile is a plain acceleration step; the
    // listing shows a jerk of 0 then.
    double jerk = 0.0;
    if (tsi > 0) {
        s.jerk = trunc_int(apk / tsd * 65536.0);
        jerk = std::fabs(apk / tsd) / 65536.0;
    }
    if (reporting(ctx)) {  // a note for the listing
        char line[kNoteSize] = {};
        snprintf(line, sizeof line, "    Jerk  = %13.11f (counts/200\346s^3)", jerk);
        list_note(ctx, line);
    }

    if (tsi > 0) {
        s.scurve = true;
        s.ts = static_cast<int>(tsi);
        s.tl = clamp_int(tl);
    } else {
        set_plain(s, t, s.acc, s.vb);
    }
    return true;
}

// Plans one axis; false when the statement fails.
bool plan_segment(PassContext& ctx, Segment& s) {
    const double d = static_cast<double>(s.p1) - s.p0;
    bool too_long = false;
    bool ok = false;
    if (s.v0 == 0 && s.v1 == 0) {
        concern(ctx, s, kV0);
        return fail_here(ctx, 33);
    }
    if (s.v0 == s.v1) {
        ok = plan_constant_velocity(ctx, s, d, &too_long);
    } else if (s.t == 0) {
        ok = plan_constant_acceleration(ctx, s, d, &too_long);
    } else {
        ok = plan_scurve(ctx, s, d, &too_long);
    }
    ctx.about = About{};
    return ok && !too_long;
}

void put_block(Instruction& ins, int& word, const Segment& s) {
    ins.set(word++, s.scurve ? s.ts : 0);
    append_word_pair(ins, word, s.tl);
    append_word_pair(ins, word, s.acc);
    if (s.scurve) {
        append_word_pair(ins, word, s.jerk);
        append_word_pair(ins, word, s.va);
        append_word_pair(ins, word, s.pa);
        append_word_pair(ins, word, s.vb);
        append_word_pair(ins, word, s.pb);
        append_word_pair(ins, word, s.v1);
        append_word_pair(ins, word, s.p1);
    } else {
        append_word_pair(ins, word, s.vend);
        append_word_pair(ins, word, s.v1);
        append_word_pair(ins, word, s.p1);
        for (int k = 0; k < 8; ++k) ins.set(word++, 0);
    }
}

}  // namespace

void linear_stmt(PassContext& ctx, int code) {
    Lexer& lx = ctx.lex;
    int mask = 0;
    if (!read_axis_mask(ctx, &mask)) return;
    ctx.cur.set(2, mask);
    Segment segments[4];
    int fields[6] = {};
    TokenPlace at[6];
    int values = 0;
    bool want_separator = true;
    bool closed = false;
    while (next_list_value(ctx, want_separator, closed)) {
        if (!accept_list_number(ctx, values, 24)) return;
        int field = values % 6;
        at[field] = current_token(ctx);
        if (!convert_motion_number(ctx, *kPlanValues[field], &fields[field])) return;
        if (field == 2 && fields[2] == fields[0]) {
            error_at_token(ctx, 58);
            return;
        }
        ++values;
        if (field == 5) {
            Segment& s = segments[values / 6 - 1];
            s.p0 = fields[0];
            s.v0 = fields[1];
            s.p1 = fields[2];
            s.v1 = fields[3];
            s.t = fields[4];
            s.a = fields[5];
            for (int f = 0; f < 6; ++f) s.at[f] = at[f];
            s.axis = nth_axis(mask, values / 6 - 1);
            if (!plan_segment(ctx, s)) {
                lx.token_code = TK_ERROR;
                return;
            }
        }
    }
    if (!closed) return;
    int k = count_bits8(mask);
    if (!check_value_count(ctx, values, 6, 6 * k)) return;
    int word = 3;
    for (int i = 0; i < k; ++i) put_block(ctx.cur, word, segments[i]);
    set_command_record(ctx, code, word - 1);
}

void linear_move_stmt(PassContext& ctx, int code) {
    int mask = 0;
    if (!read_axis_mask(ctx, &mask)) return;
    ctx.cur.set(2, mask);
    const MotionList list{code == kLinearMoveT ? kMoveTValues : kMoveValues, 2, 40, 1};
    if (!read_motion_values(ctx, list, 2 * count_bits8(mask))) return;
    set_command_record(ctx, code, ctx.cur.arg_count());
}

}  // namespace tavoc
