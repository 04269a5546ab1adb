/*
 * Runs the compiler in-process from a classic command line or a ready request. The variants go
 * through compile_with, whose callback changes the context's settings for preparation and pass 2.
 */
#include "support/classic_run.h"

#include "pipeline/run.h"

namespace tavoc::test {

namespace {

// Shared by both staged variants, so that a run from a command line and one from a request use the
// same reference settings.
void staged(CompileContext& ctx) {
    ctx.staged_preparation = true;
    ctx.pass2_workers = -1;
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

int run_compiler_in_ranges(const std::string& command_line, int workers, int range_lines) {
    return compile_with(classic_request(command_line),
                        [&](CompileContext& ctx) {
                            ctx.pass2_workers = workers;
                            ctx.pass2_range_lines = range_lines;
                        })
        .exit_code;
}

}  // namespace tavoc::test
