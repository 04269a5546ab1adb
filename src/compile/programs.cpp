// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

void call_count(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void call_compile(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void ret_collect(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void empty_paren_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void program_stmt_count(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void program_stmt_compile(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void plc_label_collect(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void plc_label_define(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void label_collect(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void label_define(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void end_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
