// circle: a circular move of exactly two axes, carried out by the controller
// from six values (three positions, a velocity, two positions).
#include "compile/args.h"
#include "compile/handlers.h"
#include "compile/statements/motion.h"
#include "core/diagnostics.h"
#include "lexer/token_diagnostics.h"

namespace tavoc {

namespace {

const MotionQuantity* const kCircleValues[] = {&kMotionPosition, &kMotionPosition,
                                               &kMotionPosition, &kMotionVelocity,
                                               &kMotionPosition, &kMotionPosition};

}  // namespace

void circle_stmt(PassContext& ctx, int code) {
    int mask = 0;
    if (!read_axis_mask(ctx, &mask)) return;
    ctx.cur.set(2, mask);
    // The controller counts the selected axes over the whole low byte.
    if (count_bits8(mask) != 2) {
        error_at_token(ctx, 31);
        return;
    }
    const MotionList list{kCircleValues, 6, 10, 5};
    if (!read_motion_values(ctx, list, 6)) return;
    set_command_record(ctx, code, ctx.cur.arg_count());
}

}  // namespace tavoc
