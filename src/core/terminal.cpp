#include "core/terminal.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/charset.h"

namespace tavoc {

namespace {

// The user's line starting at byte `offset` of file `file` (from 1), as it
// stands in the file, without its line end.
bool read_user_line(const CompileContext& ctx, uint32_t file, uint64_t offset, std::string& out) {
    if (file == 0 || file > ctx.origin_files.size()) return false;
    FILE* f = ctx.fs->open(ctx.origin_files[file - 1], "r");
    if (!f) return false;
    bool ok = fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
    out.clear();
    for (int c; ok && (c = getc(f)) != EOF && c != '\n' && out.size() < 4096;) out += char(c);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    fclose(f);
    return ok;
}

std::string file_name(const CompileContext& ctx, uint32_t file) {
    if (file != 0 && file <= ctx.origin_files.size()) return ctx.origin_files[file - 1];
    return ctx.source_path.empty() ? ctx.source_name : ctx.source_path;
}

// A line as the tokenizer sees it: tabs expanded to multiples of 8,
// optionally lower case (a NUL byte is a character of the line).
std::string visual(std::string_view text, bool lower) {
    std::string s;
    for (char c : text) {
        if (c == '\n') break;
        if (c == '\r') continue;
        if (c == '\t') {
            s.append(8 - s.size() % 8, ' ');
        } else {
            s += lower ? static_cast<char>(tolower(static_cast<unsigned char>(c))) : c;
        }
    }
    return s;
}

// The 0-based byte offset in `line` of visual column `col` (from 1, tabs to 8).
size_t byte_at_column(std::string_view line, int col) {
    int v = 1;
    for (size_t i = 0; i < line.size(); ++i) {
        int next = line[i] == '\t' ? (v - 1) / 8 * 8 + 9 : v + 1;
        if (col < next) return i;
        v = next;
    }
    return line.size();
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// A text with single blanks and none around it (the tables' texts and the
// notes carry more for the listing's layout).
std::string trimmed(std::string_view s) {
    std::string out;
    for (char c : s) {
        bool blank = c == ' ' || c == '\t' || c == '\n';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The prepared line without its line end.
std::string_view without_line_end(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool is_word_char(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool whole_word_at(std::string_view hay, size_t at, size_t length) {
    if (length == 0 || !is_word_char(hay[at])) return true;  // punctuation: any place
    return (at == 0 || !is_word_char(hay[at - 1])) &&
           (at + length >= hay.size() || !is_word_char(hay[at + length]));
}

// Which occurrence (from 0) of `word` the one at `at` is.
int occurrence_of(std::string_view hay, std::string_view word, size_t at) {
    int k = 0;
    for (size_t p = hay.find(word); p != std::string_view::npos && p < at;
         p = hay.find(word, p + 1))
        if (whole_word_at(hay, p, word.size())) ++k;
    return k;
}

// The byte offset of the k-th occurrence of `word` (or of the last one when
// there are fewer); npos when there is none.
size_t find_occurrence(std::string_view hay, std::string_view word, int k) {
    if (word.empty()) return std::string_view::npos;
    size_t found = std::string_view::npos;
    for (size_t p = hay.find(word); p != std::string_view::npos; p = hay.find(word, p + 1)) {
        if (!whole_word_at(hay, p, word.size())) continue;
        found = p;
        if (k-- == 0) break;
    }
    return found;
}

// First non-blank byte of a line (0 for a blank one).
size_t statement_start(std::string_view line) {
    size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? 0 : first;
}

// The user's line with definitions applied as the define stage applies
// them, and for each byte of the result where it came from: the byte of the
// user's line, and the definition whose text it is (-1: the user's own).
struct Substituted {
    std::string text;
    std::vector<size_t> from;
    std::vector<int> definition;
};

// The separators of the tokens that a definition replaces.
bool separates(char c) {
    return strchr(" =~-+*/&()<>,!\n\t", c) != nullptr && c != '\0';
}

void substitute(const std::vector<DefinitionPlace>& defs, std::string_view text, int first_def,
                size_t base, int outer, Substituted& out, int depth = 0) {
    auto emit = [&](std::string_view part, size_t at) {
        for (size_t i = 0; i < part.size(); ++i) {
            out.text += part[i];
            out.from.push_back(outer >= 0 ? base : at + i);
            out.definition.push_back(outer);
        }
    };
    size_t copied = 0, i = 0;
    while (i < text.size()) {
        while (i < text.size() && separates(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !separates(text[i])) ++i;
        if (i == start) break;
        std::string_view token = text.substr(start, i - start);
        int use = -1;
        for (size_t d = static_cast<size_t>(first_def); d < defs.size() && depth < 64; ++d) {
            if (defs[d].name == token) {
                use = static_cast<int>(d);
                break;
            }
        }
        if (use < 0) continue;
        emit(text.substr(copied, start - copied), base + copied);
        // The replacement's bytes belong to the name in the user's line.
        int owner = outer >= 0 ? outer : use;
        size_t at = outer >= 0 ? base : base + start;
        substitute(defs, defs[static_cast<size_t>(use)].text, use + 1, at, owner, out, depth + 1);
        copied = i;
    }
    emit(text.substr(copied), base + copied);
}

// Lower case, the comment cut off, the definitions applied.
Substituted prepare_like_the_stages(const CompileContext& ctx, std::string_view user) {
    std::string normal = lower(user.substr(0, user.find(';')));
    Substituted s;
    substitute(ctx.definition_places, normal, 0, 0, -1, s);
    return s;
}

// The location of a whole line: its file, number and text, the column at
// its statement.
Location line_location(const CompileContext& ctx, uint32_t file, uint32_t line, uint64_t offset) {
    Location at;
    at.file = file_name(ctx, file);
    at.line = static_cast<int>(line);
    if (read_user_line(ctx, file, offset, at.source_line)) {
        at.column = static_cast<int>(statement_start(at.source_line)) + 1;
        at.end_column = static_cast<int>(at.source_line.size()) + 1;
    }
    return at;
}

// Points `at` (a location with its line read) at the k-th occurrence of
// `word` in it; false when the word is not there.
bool point_at_word(Location& at, std::string_view word, int k) {
    size_t p = find_occurrence(lower(at.source_line), word, k);
    if (p == std::string_view::npos) return false;
    at.column = static_cast<int>(p) + 1;
    at.end_column = static_cast<int>(p + word.size()) + 1;
    return true;
}

void add_include_chain(const CompileContext& ctx, uint32_t file, Diagnostic& d) {
    // Each inclusion names the #include line it came from; the chain ends
    // at the source (bounded: a file never includes itself).
    for (size_t guard = 0; file != 0 && file <= ctx.origin_included_from.size() && guard < 4096;
         ++guard) {
        const Origin& from = ctx.origin_included_from[file - 1];
        if (from.file == 0) break;
        Location l;
        l.file = file_name(ctx, from.file);
        l.line = static_cast<int>(from.line);
        d.included_from.push_back(std::move(l));
        file = from.file;
    }
}

// Puts the diagnostic at `at`, a place in the origin file `file`, with the
// #include lines that led to that file.
void place_at(const CompileContext& ctx, const Location& at, uint32_t file, Diagnostic& d) {
    d.file = at.file;
    d.line = at.line;
    d.column = at.column;
    d.end_column = at.end_column;
    d.source_line = at.source_line;
    add_include_chain(ctx, file, d);
}

// The place in the user's line of the token at byte `p` (length `length`)
// of the prepared line `prepared`; a token that a definition brought points
// at the definition's name and gets a note naming its text.
void place_token(const CompileContext& ctx, std::string_view prepared, size_t p, size_t length,
                 Diagnostic& d) {
    Substituted s = prepare_like_the_stages(ctx, d.source_line);
    if (std::string_view(s.text) == prepared && p < s.text.size()) {
        size_t last = std::min(p + std::max<size_t>(length, 1), s.text.size()) - 1;
        int def = s.definition[p];
        if (def >= 0) {
            const DefinitionPlace& dp = ctx.definition_places[static_cast<size_t>(def)];
            d.column = static_cast<int>(s.from[p]) + 1;
            d.end_column = d.column + static_cast<int>(dp.name.size());
            Note n;
            n.text = "'" + dp.name + "' is defined as '" + dp.text + "'";
            n.where = line_location(ctx, dp.origin.file, dp.origin.line, dp.origin.offset);
            point_at_word(n.where, dp.name, 0);
            d.notes.push_back(std::move(n));
        } else {
            d.column = static_cast<int>(s.from[p]) + 1;
            d.end_column = static_cast<int>(s.from[last]) + 2;
            if (s.definition[last] >= 0) d.end_column = d.column + static_cast<int>(length);
        }
        return;
    }
    // Rewritten otherwise (a split expression, a line cut into pieces):
    // the same word in the user's line, if it is there.
    std::string word = lower(prepared.substr(p, length));
    int k = occurrence_of(prepared, word, p);
    Location at;
    at.source_line = d.source_line;
    if (point_at_word(at, word, k)) {
        d.column = at.column;
        d.end_column = at.end_column;
    }
}

void deliver(CompileContext& ctx, Diagnostic&& d) {
    if (ctx.terminal_diagnostics) render_diagnostic(stderr, d);
    if (ctx.diagnostics) ctx.diagnostics->push_back(std::move(d));
}

const char* kind_text(Severity s) {
    switch (s) {
        case Severity::error:
            return "error";
        case Severity::warning:
            return "warning";
        case Severity::note:
            return "note";
        case Severity::fatal:
            break;
    }
    return "fatal error";
}

// Text for a UTF-8 terminal: the controller's character set decoded, a NUL
// shown as U+2400 (terminals would drop the NUL itself).
std::string terminal_text(std::string_view s) {
    std::string out;
    for (char c : controller_text_to_utf8(s)) {
        if (c == '\0')
            out += "\xE2\x90\x80";
        else
            out += c;
    }
    return out;
}

std::string plural(int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

bool user_line(const CompileContext& ctx, const Origin& origin, std::string& out) {
    return read_user_line(ctx, origin.file, origin.offset, out);
}

bool terminal_wanted() {
    const char* mode = getenv("TAVOC_DIAGNOSTICS");
    if (mode && strcmp(mode, "gcc") == 0) return true;
    return isatty(STDERR_FILENO) == 1;
}

void terminal_report(CompileContext& ctx, Severity severity, int number, const char* text,
                     TokenPlace about, const char* note, const char* hint) {
    Diagnostic d;
    d.severity = severity;
    d.number = number;
    d.text = trimmed(text);
    d.record = ctx.instruction_counter;
    if (ctx.about.token.column > 0) about = ctx.about.token;
    std::string_view raw =
        without_line_end(std::string_view(ctx.line.text, static_cast<size_t>(ctx.line.length)));
    if (about.column < 1) about = {static_cast<int>(statement_start(raw)) + 1, 0};
    const size_t p = byte_at_column(raw, about.column);
    const size_t length = std::min<size_t>(about.length > 0 ? about.length : 0, raw.size() - p);
    const Origin& o = ctx.line.origin;
    if (note && *trimmed(note).c_str()) d.notes.push_back({trimmed(note), {}});
    if (ctx.about.axis > 0) d.notes.push_back({"for axis " + std::to_string(ctx.about.axis), {}});
    if (hint) d.notes.push_back({hint, {}});

    if (o.file == 0 || o.file > ctx.origin_files.size()) {
        // No origins: the prepared line, as the compiler reads it.
        d.file = file_name(ctx, 0);
        d.line = ctx.line.number;
        d.source_line = visual(raw, true);
        d.column = about.column;
        d.end_column = about.column + static_cast<int>(length);
        deliver(ctx, std::move(d));
        return;
    }
    Location line = line_location(ctx, o.file, o.line, o.offset);
    place_at(ctx, line, o.file, d);

    if (o.flags & kOriginTurboDirective) {
        // A line the turbo pass wrote: no statement of the program, and no
        // instruction the controller has. Told once, at the line it is for.
        d.severity = Severity::note;
        d.text = "turbo directive '" + std::string(trimmed(raw)) +
                 "' has no instruction encoding (turbo mode inserted it for this line)";
        d.notes.clear();
    } else if (o.expansion != 0 && o.expansion <= ctx.macro_lines.size()) {
        // A body line of a macro: the call is the user's line, and a note
        // shows the body line.
        const MacroLine& m = ctx.macro_lines[o.expansion - 1];
        Location call = line;
        if (point_at_word(call, lower(m.macro), 0)) {
            d.column = call.column;
            d.end_column = call.end_column;
        }
        Note n;
        n.where = line_location(ctx, m.file, m.line, m.offset);
        n.text = "in expansion of macro '" + m.macro + "' from " + n.where.file + ":" +
                 std::to_string(m.line);
        std::string word = lower(raw.substr(p, length));
        if (!word.empty()) point_at_word(n.where, word, occurrence_of(lower(raw), word, p));
        d.notes.push_back(std::move(n));
    } else if (!d.source_line.empty() || !raw.empty()) {
        place_token(ctx, lower(raw), p, length, d);
    }
    deliver(ctx, std::move(d));
}

void terminal_message(CompileContext& ctx, Severity severity, const char* text,
                      const Origin& origin) {
    Diagnostic d;
    d.severity = severity;
    d.text = trimmed(text);
    d.file = file_name(ctx, 0);
    if (origin.file != 0 && origin.file <= ctx.origin_files.size()) {
        place_at(ctx, line_location(ctx, origin.file, origin.line, origin.offset), origin.file, d);
    }
    deliver(ctx, std::move(d));
}

void terminal_structure(CompileContext& ctx, int number, const char* text,
                        const std::vector<StatementPlace>& places) {
    Diagnostic d;
    d.severity = Severity::error;
    d.number = number;
    d.text = trimmed(text);
    d.file = file_name(ctx, 0);
    // A check without a statement to name (no PLC program) belongs to the
    // source as a whole: its first line, so that every problem matcher
    // takes it.
    d.line = 1;
    bool placed = false;
    for (const StatementPlace& sp : places) {
        if (sp.origin.file == 0) continue;
        Location l = line_location(ctx, sp.origin.file, sp.origin.line, sp.origin.offset);
        point_at_word(l, sp.keyword, sp.occurrence);
        if (!placed) {
            placed = true;
            place_at(ctx, l, sp.origin.file, d);
        } else {
            std::string kw = sp.keyword;
            for (char& c : kw) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            d.notes.push_back({"and this " + kw + " statement", std::move(l)});
        }
    }
    deliver(ctx, std::move(d));
}

void terminal_summary(CompileContext& ctx) {
    fprintf(stderr, "tavoc: %s, %s; wrote %s\n", plural(ctx.error_count, "error").c_str(),
            plural(ctx.warning_count, "warning").c_str(), ctx.download_name.c_str());
}

namespace {

// "FILE:LINE:COLUMN" with what is known of the place, and the column on
// the terminal (tabs expanded; 0: none).
std::string place_text(const Location& at, const std::string& fallback_file, int* shown_column) {
    std::string file = at.file.empty() ? fallback_file : at.file;
    int col = 0;
    if (at.column > 0) {
        size_t bytes = std::min(static_cast<size_t>(at.column - 1), at.source_line.size());
        col = static_cast<int>(visual(at.source_line.substr(0, bytes), false).size()) + 1;
    }
    if (shown_column) *shown_column = col;
    if (at.line > 0 && col > 0)
        return file + ":" + std::to_string(at.line) + ":" + std::to_string(col);
    if (at.line > 0) return file + ":" + std::to_string(at.line);
    return file;
}

void render_line(FILE* out, const Location& at, int col, const char* green, const char* reset) {
    if (at.line <= 0 || col <= 0) return;
    std::string shown = visual(at.source_line, false);
    // The caret and, over the rest of the token, tildes (as gcc marks a range).
    int width = 1;
    if (at.end_column > at.column) {
        size_t end = std::min(static_cast<size_t>(at.end_column - 1), at.source_line.size());
        int end_col = static_cast<int>(visual(at.source_line.substr(0, end), false).size()) + 1;
        width = std::max(1, end_col - col);
    }
    fprintf(out, " %s\n", terminal_text(shown).c_str());
    fprintf(out, " %*s%s^%s%s\n", col - 1, "", green, std::string(width - 1, '~').c_str(), reset);
}

}  // namespace

void render_diagnostic(FILE* out, const Diagnostic& d, const RenderOptions& options) {
    const bool color = options.color;
    const char* bold = color ? "\033[1m" : "";
    const char* reset = color ? "\033[0m" : "";
    const bool promoted = options.werror && d.severity == Severity::warning;
    const Severity shown = promoted ? Severity::error : d.severity;
    const char* tint = !color                       ? ""
                       : shown == Severity::warning ? "\033[1;35m"
                       : shown == Severity::note    ? "\033[1;36m"
                                                    : "\033[1;31m";
    const char* green = color ? "\033[1;32m" : "";
    const std::string fallback = d.file.empty() ? "tavoc" : d.file;
    for (size_t i = 0; i < d.included_from.size(); ++i) {
        const Location& l = d.included_from[i];
        fprintf(out, "%s %s:%d%s\n", i == 0 ? "In file included from" : "                 from",
                l.file.c_str(), l.line, i + 1 == d.included_from.size() ? ":" : ",");
    }
    Location here{d.file, d.line, d.column, d.end_column, d.source_line};
    int col = 0;
    std::string where = place_text(here, fallback, &col);
    // The check that raised it, or the promotion, as gcc names its flags.
    std::string flag = promoted ? " [-Werror]" : "";
    if (!d.flag.empty()) flag = promoted ? " [-Werror=" + d.flag + "]" : " [" + d.flag + "]";
    fprintf(out, "%s%s:%s %s%s:%s %s%s\n", bold, where.c_str(), reset, tint, kind_text(shown),
            reset, terminal_text(d.text).c_str(), flag.c_str());
    render_line(out, here, col, green, reset);
    for (const Note& n : d.notes) {
        int note_col = 0;
        std::string note_where =
            n.where.file.empty() ? where : place_text(n.where, fallback, &note_col);
        fprintf(out, "%s%s:%s %snote:%s %s\n", bold, note_where.c_str(), reset,
                color ? "\033[1;36m" : "", reset, terminal_text(n.text).c_str());
        if (!n.where.file.empty()) render_line(out, n.where, note_col, green, reset);
    }
}

void render_summary(FILE* out, int errors, int warnings, bool werror) {
    if (werror) {
        errors += warnings;
        warnings = 0;
    }
    if (errors || warnings)
        fprintf(out, "%s and %s generated.\n", plural(errors, "error").c_str(),
                plural(warnings, "warning").c_str());
}

}  // namespace tavoc
