#include "core/context.h"

#include <cstdarg>
#include <filesystem>

#include "core/output.h"

namespace tavoc {

namespace {

void close_file(FILE*& f) {
    if (f) {
        fclose(f);
        f = nullptr;
    }
}

}  // namespace

std::string working_dir_library() {
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    return ec ? "hll/system.lib" : cwd + "/hll/system.lib";
}

void CompileContext::close_all() {
    // What the listing and the download file have collected goes out first.
    end_output_blocks(*this);
    // compile_input may be the same stream as temp when a stage hands it on.
    if (compile_input == temp) compile_input = nullptr;
    close_file(compile_input);
    close_file(source);
    close_file(temp);
    close_file(aux);
    for (FILE*& f : extra_files) close_file(f);
    extra_files.clear();
    close_file(listing);
    close_file(download);
    close_file(origin_map);
    close_file(origin_map_next);
    close_file(log);
}

namespace {

// What the preparation stages log is kept for a stop's terminal message (a
// shortened copy is enough there; the log gets the whole text).
bool keeps_stage_message(const CompileContext& ctx) {
    return (ctx.terminal_diagnostics || ctx.diagnostics) && !ctx.output_enabled &&
           ctx.last_stage_message.size() < 4096;
}

}  // namespace

void log_text(CompileContext& ctx, std::string_view text) {
    if (!ctx.log) return;
    if (keeps_stage_message(ctx)) ctx.last_stage_message.append(text.substr(0, 1024));
    fwrite(text.data(), 1, text.size(), ctx.log);
}

void log_printf(CompileContext& ctx, const char* fmt, ...) {
    if (!ctx.log) return;
    va_list ap;
    va_start(ap, fmt);
    if (keeps_stage_message(ctx)) {
        va_list copy;
        va_copy(copy, ap);
        char buf[1024];
        vsnprintf(buf, sizeof buf, fmt, copy);
        va_end(copy);
        ctx.last_stage_message += buf;
    }
    vfprintf(ctx.log, fmt, ap);
    va_end(ap);
}

}  // namespace tavoc
