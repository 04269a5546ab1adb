// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

// The int parameter is unnamed because the result does not depend on it: a call with 0 and a call
// with 7 both report error 18.
void cprint_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void print_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cprintstrxy_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cprintstr_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cprintvarxy_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cprintcursor_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cprintcommand_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void cprintchar_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
// Takes no token before the call, so ctx reaches error_at_token just as the caller left it.
void cinputkey_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
