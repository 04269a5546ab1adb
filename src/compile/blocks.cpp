// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

void if_collect(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void if_compile(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void else_collect(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void else_compile(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void endif_collect(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void endif_compile(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void while_collect(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void while_compile(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void wend_collect(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void wend_compile(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void wait_until_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
