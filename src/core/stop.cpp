#include "core/stop.h"

#include <cstring>

#include "core/terminal.h"

namespace tavoc {

namespace {

// The log text of a stop as one line for the terminal.
std::string one_line(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    for (const char* prefix : {"ERROR: ", "ERROR:"})
        if (out.rfind(prefix, 0) == 0) out.erase(0, strlen(prefix));
    return out;
}

}  // namespace

void create_marker(CompileContext& ctx, const char* name) {
    FILE* f = ctx.fs->open(ctx.marker_dir + name, "w");
    if (f) fclose(f);
}

void stop_on_file_error(CompileContext& ctx, std::vector<std::string> delete_files) {
    // In the chain a stop only ends the chain; the staged run that follows
    // stops for real.
    if (ctx.in_preparation_chain) throw StopRun{0, {}};
    if (locating(ctx))
        terminal_message(ctx, Severity::error, one_line(ctx.last_stage_message).c_str(),
                         ctx.stop_origin);
    create_marker(ctx, kMarkerErr);
    create_marker(ctx, kMarkerOk);
    ctx.close_all();
    throw StopRun{0, std::move(delete_files)};
}

}  // namespace tavoc
