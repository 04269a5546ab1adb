#include "core/terminal.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavoc {

namespace {

// The user's line at `origin`, as it stands in the file, without its line end.
bool user_line(const CompileContext& ctx, const Origin& origin, std::string& out) {
    if (origin.file == 0 || origin.file > ctx.origin_files.size()) return false;
    FILE* f = ctx.fs->open(ctx.origin_files[origin.file - 1], "r");
    if (!f) return false;
    bool ok = fseeko(f, static_cast<off_t>(origin.offset), SEEK_SET) == 0;
    out.clear();
    for (int c; ok && (c = getc(f)) != EOF && c != '\n' && out.size() < 4096;) out += char(c);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    fclose(f);
    return ok;
}

// A line as the tokenizer sees it: lower case, tabs expanded to multiples of 8.
std::string visual(const char* text, bool lower) {
    std::string s;
    for (const char* p = text; *p && *p != '\n'; ++p) {
        if (*p == '\r') continue;
        if (*p == '\t') {
            s.append(8 - s.size() % 8, ' ');
        } else {
            s += lower ? static_cast<char>(tolower(static_cast<unsigned char>(*p))) : *p;
        }
    }
    return s;
}

// The 1-based byte offset in `line` of visual column `col` (tabs to 8).
int byte_column(const std::string& line, int col) {
    int v = 1;
    for (size_t i = 0; i < line.size(); ++i) {
        int next = line[i] == '\t' ? (v - 1) / 8 * 8 + 9 : v + 1;
        if (col < next) return static_cast<int>(i) + 1;
        v = next;
    }
    return static_cast<int>(line.size()) + 1;
}

void deliver(CompileContext& ctx, Diagnostic&& d) {
    if (ctx.terminal_diagnostics) render_diagnostic(stderr, d, false);
    if (ctx.diagnostics) ctx.diagnostics->push_back(std::move(d));
}

const char* kind_text(Severity s) {
    return s == Severity::error ? "error" : s == Severity::warning ? "warning" : "fatal error";
}

// Text of the controller's character set for a UTF-8 terminal.
std::string utf8(const std::string& s) {
    std::string out;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u == 0xE6)
            out += "\xC2\xB5";
        else if (u == 0xFD)
            out += "\xC2\xB2";
        else if (u >= 0x80)
            out += '?';
        else
            out += c;
    }
    return out;
}

}  // namespace

bool terminal_wanted() {
    const char* mode = getenv("TAVOC_DIAGNOSTICS");
    if (mode && strcmp(mode, "gcc") == 0) return true;
    return isatty(STDERR_FILENO) == 1;
}

void terminal_report(CompileContext& ctx, Severity severity, int number, const char* text,
                     int column, int length, const char* note) {
    Diagnostic d;
    d.severity = severity;
    d.number = number;
    d.text = text;
    while (!d.text.empty() && d.text.back() == ' ') d.text.pop_back();
    if (note) d.notes.emplace_back(note);
    d.record = ctx.instruction_counter;
    // The listing's caret stands under the character before `column`; a
    // diagnostic about a token points at its first character instead.
    int col = length > 0 ? column : column - 1;
    if (col < 1) col = 1;
    d.file = ctx.source_path.empty() ? ctx.source_name : ctx.source_path;
    d.line = ctx.line.number;
    std::string prepared = visual(ctx.line.text, true);
    if (ctx.line.origin.file != 0 && ctx.line.origin.file <= ctx.origin_files.size()) {
        d.file = ctx.origin_files[ctx.line.origin.file - 1];
        d.line = static_cast<int>(ctx.line.origin.line);
        if (user_line(ctx, ctx.line.origin, d.source_line)) {
            if (visual(d.source_line.c_str(), true) == prepared) {
                d.column = byte_column(d.source_line, col);
                d.end_column = length > 0 ? byte_column(d.source_line, col + length) : d.column;
            } else {
                // The line was rewritten (definitions substituted, split,
                // a macro body): point at the start of the user's statement.
                size_t first = d.source_line.find_first_not_of(" \t");
                d.column = first == std::string::npos ? 1 : static_cast<int>(first) + 1;
                d.end_column = static_cast<int>(d.source_line.size()) + 1;
            }
        }
    } else {
        d.source_line = prepared;
        d.column = col;
        d.end_column = length > 0 ? col + length : col;
    }
    deliver(ctx, std::move(d));
}

void terminal_message(CompileContext& ctx, Severity severity, const char* text,
                      const Origin& origin) {
    Diagnostic d;
    d.severity = severity;
    d.text = text;
    d.file = ctx.source_path.empty() ? ctx.source_name : ctx.source_path;
    if (origin.file != 0 && origin.file <= ctx.origin_files.size()) {
        d.file = ctx.origin_files[origin.file - 1];
        d.line = static_cast<int>(origin.line);
        if (user_line(ctx, origin, d.source_line)) {
            size_t first = d.source_line.find_first_not_of(" \t");
            d.column = first == std::string::npos ? 1 : static_cast<int>(first) + 1;
            d.end_column = static_cast<int>(d.source_line.size()) + 1;
        }
    }
    deliver(ctx, std::move(d));
}

void terminal_summary(CompileContext& ctx) {
    fprintf(stderr, "tavoc: %d error%s, %d warning%s; wrote %s\n", ctx.error_count,
            ctx.error_count == 1 ? "" : "s", ctx.warning_count, ctx.warning_count == 1 ? "" : "s",
            ctx.download_name.c_str());
}

void render_diagnostic(FILE* out, const Diagnostic& d, bool color) {
    const char* bold = color ? "\033[1m" : "";
    const char* reset = color ? "\033[0m" : "";
    const char* tint = !color ? "" : d.severity == Severity::warning ? "\033[1;35m" : "\033[1;31m";
    const char* green = color ? "\033[1;32m" : "";
    std::string file = d.file.empty() ? "tavoc" : d.file;
    // Columns on the terminal count the characters shown, tabs expanded.
    std::string shown = visual(d.source_line.c_str(), false);
    int col = 0;
    if (d.column > 0)
        col =
            static_cast<int>(visual(d.source_line.substr(0, d.column - 1).c_str(), false).size()) +
            1;
    // "FILE:LINE:COLUMN:", with what is known of the place.
    char place[32] = "";
    if (d.line > 0 && col > 0)
        snprintf(place, sizeof place, ":%d:%d", d.line, col);
    else if (d.line > 0)
        snprintf(place, sizeof place, ":%d", d.line);
    std::string where = file + place;
    fprintf(out, "%s%s:%s %s%s:%s %s\n", bold, where.c_str(), reset, tint, kind_text(d.severity),
            reset, utf8(d.text).c_str());
    for (const std::string& note : d.notes)
        fprintf(out, "%s%s:%s %snote:%s %s\n", bold, where.c_str(), reset,
                color ? "\033[1;36m" : "", reset, utf8(note).c_str());
    if (d.line > 0 && col > 0) {
        fprintf(out, " %s\n", utf8(shown).c_str());
        fprintf(out, " %*s%s^%s\n", col - 1, "", green, reset);
    }
}

}  // namespace tavoc
