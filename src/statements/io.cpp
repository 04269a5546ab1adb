// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

void outp_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void outp_time_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void inp_state_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
