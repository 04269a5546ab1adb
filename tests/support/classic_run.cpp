#include "support/classic_run.h"

#include "pipeline/run.h"

namespace tavoc::test {

namespace {

void staged(CompileContext& ctx) {
    ctx.staged_preparation = true;
}

}  // namespace

int run_compiler(const std::string& command_line) {
    return compile(classic_request(command_line)).exit_code;
}

int run_compiler_staged(const std::string& command_line) {
    return compile_with(classic_request(command_line), staged).exit_code;
}

CompileResult compile_staged(const CompileRequest& request) {
    return compile_with(request, staged);
}

}  // namespace tavoc::test
