// Axis moves: per selected axis an acceleration, a position and a velocity
// (or a time), passed to the controller without planning.
#include "compile/args.h"
#include "compile/handlers.h"
#include "compile/statements/motion.h"

namespace tavoc {

namespace {

const MotionQuantity* const kVelocityForm[] = {&kMotionAcceleration, &kMotionPosition,
                                               &kMotionVelocity};
const MotionQuantity* const kTimeForm[] = {&kMotionAcceleration, &kMotionPosition,
                                           &kMotionMoveTime};

void compile_axis_move(PassContext& ctx, int code, const MotionQuantity* const* form) {
    int mask = 0;
    if (!read_axis_mask(ctx, &mask)) return;
    ctx.cur.set(2, mask);
    const MotionList list{form, 3, 20, 3};
    if (!read_motion_values(ctx, list, 3 * count_axes(mask))) return;
    set_command_record(ctx, code, ctx.cur.arg_count());
}

}  // namespace

void axmove_stmt(PassContext& ctx, int code) {
    compile_axis_move(ctx, code, kVelocityForm);
}

void axmove_t_stmt(PassContext& ctx, int code) {
    compile_axis_move(ctx, code, kTimeForm);
}

}  // namespace tavoc
