// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

// Returns nothing, so the caller learns of error 18 through ctx or the diagnostics, not from a
// result.
void gear_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void gear_pos_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void gear_probe_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
// Resets nothing in ctx itself; like its neighbours it goes straight to the error call.
void reset_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void reset_vars_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void btrate_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void kilim_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void sighll_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
