// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

// The int argument is dropped, so a caller that passes different values to tell statements apart
// gets the same error 18 for each.
void cubic_rate_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void table_sel_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cam_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cam_pos_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cam_probe_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cubic_scale_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cubic_int_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
// Stores no point and emits no words itself before the error is raised.
void cam_point_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
