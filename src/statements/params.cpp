// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

// The statement's arguments are not looked at here, so a well-formed line and a malformed one both
// give error 18, not an error about the argument.
void single_value_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void raw_axis_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void axis32_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void voltage_axis_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void errhlt_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void en_posbrk_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void en_enchlt_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void en_index_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void en_probe_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void vecchg_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void notch_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void tavo_autostart_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void argument_word_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
// Skips no text itself: where reading goes on after the error is up to error_at_token and the
// caller.
void discard_line_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
// Uses the same number as the rest of the group, so error 18 does not set a rejected statement
// apart from the others.
void rejected_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
