// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

void axmove_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void axmove_t_stmt(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
