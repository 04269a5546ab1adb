#include "compile/conditions.h"

#include "driver/diagnostics.h"

namespace tavoc {

bool read_condition(CompileContext& ctx, Condition&) {
    error_at_token(ctx, 16);
    return false;
}

}  // namespace tavoc
