// Placeholder handlers: each statement of this group is not yet compiled.
#include "compile/handlers.h"
#include "driver/diagnostics.h"

namespace tavoc {

void compile_assignment(CompileContext& ctx, int) { error_at_token(ctx, 18); }
void compile_table_store(CompileContext& ctx, int) { error_at_token(ctx, 18); }

}  // namespace tavoc
