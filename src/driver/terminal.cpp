/*
 * Prints diagnostics on standard error, located in the user's file rather than in the text being
 * compiled. terminal_report follows the lexer's origin record to a file, line and byte offset,
 * reads that line back from disk and compares it with the lexer's line text to decide whether the
 * given column still fits. With no known origin it falls back to the lexer's own line and number.
 */
#include "driver/terminal.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavoc {

namespace {

// The user's line at `origin`, without its line end, tabs expanded.
bool user_line(const CompileContext& ctx, const Origin& origin, std::string& out) {
    // File indexes count from 1 and 0 means no known origin, so index 1 reads origin_files[0].
    if (origin.file == 0 || origin.file > ctx.origin_files.size()) return false;
    FILE* f = fopen(ctx.origin_files[origin.file - 1].c_str(), "r");
    if (!f) return false;
    bool ok = fseeko(f, static_cast<off_t>(origin.offset), SEEK_SET) == 0;
    out.clear();
    for (int c; ok && (c = getc(f)) != EOF && c != '\n' && out.size() < 4096;) {
        if (c == '\r') continue;
        if (c == '\t') {
            // Pads to the next multiple of 8: after 3 characters a tab adds 5 blanks.
            out.append(8 - out.size() % 8, ' ');
        } else {
            out += static_cast<char>(c);
        }
    }
    fclose(f);
    return ok;
}

// Expands tabs and drops carriage returns as user_line does, so that the two results can be
// compared; blanks at either end stay.
std::string lower_trimmed(const char* text) {
    std::string s;
    for (const char* p = text; *p && *p != '\n'; ++p) {
        if (*p == '\r') continue;
        if (*p == '\t') {
            s.append(8 - s.size() % 8, ' ');
        } else {
            s += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
        }
    }
    return s;
}

}  // namespace

bool terminal_wanted() {
    const char* mode = getenv("TAVOC_DIAGNOSTICS");
    if (mode && strcmp(mode, "gcc") == 0) return true;
    return isatty(STDERR_FILENO) == 1;
}

void terminal_report(CompileContext& ctx, const char* kind, const char* text, int column,
                     const char* note) {
    const Lexer& lx = ctx.lex;
    // The listing's caret stands under the character before `column`.
    int col = column - 1 < 1 ? 1 : column - 1;
    std::string line;
    std::string file = ctx.source_path.empty() ? ctx.source_name : ctx.source_path;
    long number = lx.source_line_number;
    bool have_line = false;
    if (lx.origin.file != 0 && lx.origin.file <= ctx.origin_files.size()) {
        file = ctx.origin_files[lx.origin.file - 1];
        number = lx.origin.line;
        // If the file cannot be read, the message still goes out with its position, only without
        // the line and caret.
        have_line = user_line(ctx, lx.origin, line);
        // The column is exact when the line reached the compiler as written
        // (apart from case); after rewriting, point at the statement's start.
        if (have_line && lower_trimmed(line.c_str()) != lower_trimmed(lx.line_text)) {
            size_t first = line.find_first_not_of(' ');
            col = first == std::string::npos ? 1 : static_cast<int>(first) + 1;
        }
    } else {
        line = lower_trimmed(lx.line_text);
        have_line = true;
    }
    fprintf(stderr, "%s:%ld:%d: %s: %s\n", file.c_str(), number, col, kind, text);
    if (note) fprintf(stderr, "%s:%ld:%d: note: %s\n", file.c_str(), number, col, note);
    if (have_line) {
        fprintf(stderr, " %s\n", line.c_str());
        // The leading blank matches the one printed before the line: col 5 pads 4 blanks and puts
        // the caret under the fifth character.
        fprintf(stderr, " %*s^\n", col - 1, "");
    }
}

void terminal_message(CompileContext& ctx, const char* kind, const char* text) {
    const std::string& file = ctx.source_path.empty() ? ctx.source_name : ctx.source_path;
    fprintf(stderr, "%s: %s: %s\n", file.empty() ? "tavoc" : file.c_str(), kind, text);
}

void terminal_summary(CompileContext& ctx) {
    fprintf(stderr, "tavoc: %d error%s, %d warning%s; wrote %s\n", ctx.error_count,
            ctx.error_count == 1 ? "" : "s", ctx.warning_count, ctx.warning_count == 1 ? "" : "s",
            ctx.download_name.c_str());
}

}  // namespace tavoc
