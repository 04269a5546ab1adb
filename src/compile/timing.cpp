// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

void delay_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void int_host_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void nibble_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void int_reg_clr_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
