// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

// The handlers down to viewvec_stmt share one body and differ in name alone, so error 18 by itself
// does not tell which of them ran.
void ctrl_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void ctrl_ka_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void velmode_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void acc_fraction_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void word16_axis_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void posbrk_out_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void outgain_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
// No operand is parsed or range-checked before the error, so a limit that is missing, zero or too
// large ends in the same error 18.
void curr_limit_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void curr_pid_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void motor_tech_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void pwm_freq_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void encod_mag_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void vector4_block_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void override_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
// Keeps no static or global state of its own; ctx is the one thing it hands on.
void viewvec_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
