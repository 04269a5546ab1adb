// Quick fixes for the diagnostics of a range: the planner's warnings write
// the planned value into the source (T truncated or adjusted, acceleration
// or velocity changed); an unknown word offers the nearest words of the
// language and of the program; a call of an unknown label creates the
// subroutine; a finding of the checks gets its suppression comment, which
// the finding carries as its data.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lexer/keywords.h"
#include "lsp/features.h"
#include "lsp/positions.h"

namespace tavoc::lsp {

namespace {

// Arguments of linear after the mask: P0, V0, P1, V1, T, A per axis.
constexpr int kLinearGroup = 6;
// Positions within one axis block, counted from 0 without the mask.
constexpr int kV0 = 1, kV1 = 3, kT = 4, kA = 5;

// These keywords are treated as sharing the argument order above; planned_values leaves other
// statements alone.
bool is_linear(const std::string& keyword) {
    return keyword == "linear" || keyword == "linearmove" || keyword == "linear_move_s";
}

// "  Truncated T = 1000.000000 * 1.000000 (200µs)": the value in the
// user's units (the number times its factor).
bool planned_value(const std::string& note, const char* what, double& value) {
    // `what` includes the equals sign, so the number is expected right behind it; strtod skips the
    // blanks between.
    size_t at = note.find(what);
    if (at == std::string::npos) return false;
    const char* s = note.c_str() + at + strlen(what);
    char* end = nullptr;
    double v = strtod(s, &end);
    // No number follows the text, and `value` stays untouched.
    if (end == s) return false;
    double factor = 1.0;
    // The factor is optional: without a star, or with no number after it, it stays 1. "400.000000
    // * 2.500000" gives 1000.
    const char* star = strchr(end, '*');
    if (star) {
        char* fend = nullptr;
        double f = strtod(star + 1, &fend);
        if (fend != star + 1) factor = f;
    }
    value = v * factor;
    // Refuses infinity and NaN, which strtod also accepts as text and which an overflowing product
    // can yield. `value` is already set by then, so it counts only when the result is true.
    return std::isfinite(value);
}

std::string number_text(double v, bool whole) {
    char buf[64];
    if (whole) {
        // "%.0f" alone would round: 1000.7 would print as 1001, while the cut value prints as
        // 1000.
        snprintf(buf, sizeof buf, "%.0f", std::trunc(v));
    } else {
        // Drops trailing zeros but keeps one digit after the point, so the text still reads as a
        // fraction: 12.500000 becomes 12.5 and 3.000000 becomes 3.0.
        snprintf(buf, sizeof buf, "%.6f", v);
        std::string s = buf;
        while (s.size() > 1 && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.push_back('0');
        return s;
    }
    return buf;
}

json edit_action(const std::string& title, const std::string& uri, const json& diagnostic,
                 json edits, bool preferred = false) {
    json a = {{"title", source_text(title)},
              {"kind", "quickfix"},
              {"edit", {{"changes", {{uri, std::move(edits)}}}}}};
    // Ties the fix to its diagnostic, so that an editor can offer it at that message.
    if (!diagnostic.is_null()) a["diagnostics"] = json::array({diagnostic});
    if (preferred) a["isPreferred"] = true;
    return a;
}

json text_edit(const Range& r, const std::string& text) {
    return {{"range", to_json(r)}, {"newText", source_text(text)}};
}

// Gathers the quick fixes of one request. for_diagnostic runs once per diagnostic and appends to
// out_, in the order the diagnostics came; take moves the list out and therefore comes last.
class Actions {
  public:
    Actions(Workspace& ws, const Document& doc) : ws_(ws), doc_(doc) {}

    void for_diagnostic(const json& d) {
        if (!d.is_object()) return;
        // A diagnostic with data is handled as a finding whatever its code is, and never reaches
        // the numbered cases below.
        if (d.contains("data")) {
            suppress_finding(d);
            return;
        }
        Range r = range_from(d.at("range"));
        const json code = d.contains("code") ? d["code"] : json();
        if (!code.is_number_integer()) return;
        int number = code.get<int>();
        // In the protocol 1 is an error and 2 a warning; a missing severity counts as an error.
        // The number alone does not choose the fix: 2 is looked at only as a warning, 15 only as
        // an error.
        bool warning = d.value("severity", 1) == 2;
        if (warning && (number == 2 || number == 3 || number == 7 || number == 8))
            planned_values(d, r);
        else if (!warning && (number == 15 || number == 16 || number == 1))
            did_you_mean(d, r);
        else if (!warning && number == 53)
            create_subroutine(d, r);
    }

    json take() { return std::move(out_); }

  private:
    // The planner's notes name the values it planned; each goes into its
    // argument of the warned axis block.
    void planned_values(const json& d, const Range& r) {
        std::string_view line = doc_.line(r.start.line);
        std::vector<LineToken> tokens = line_tokens(line);
        // Ends at the first token that reaches beyond the start of the range, so a range that
        // begins inside a token still selects that token.
        size_t index = 0;
        while (index < tokens.size() && tokens[index].end <= r.start.character) ++index;
        ArgumentPlace place = argument_place(line, tokens, index);
        // Argument 0 is the mask and belongs to no axis block.
        if (!is_linear(place.keyword) || place.argument < 1) return;
        std::vector<std::pair<size_t, size_t>> args =
            argument_tokens(line, tokens, static_cast<size_t>(place.open_paren));
        // Arguments 1 to 6 give block 0 and 7 to 12 give block 1: for argument 9, (9 - 1) / 6 = 1.
        int block = (place.argument - 1) / kLinearGroup;
        auto argument_range = [&](int k, Range& out) {
            // T of block 1 is argument 1 + 1 * 6 + 4 = 11.
            const int index = 1 + block * kLinearGroup + k;
            const size_t i = static_cast<size_t>(index);
            // Only an argument that is a single number token may be replaced; a name or an
            // expression stays as it is written, and a missing argument yields no edit.
            if (index < 0 || i >= args.size() || args[i].second != args[i].first + 1) return false;
            const LineToken& t = tokens[args[i].first];
            if (t.kind != LineToken::number) return false;
            out = {{r.start.line, t.begin}, {r.start.line, t.end}};
            return true;
        };
        json edits = json::array();
        std::string title;
        if (!d.contains("relatedInformation")) return;
        for (const json& info : d["relatedInformation"]) {
            std::string note = utf8_to_latin1(info.value("message", ""));
            double v = 0;
            Range at;
            if ((planned_value(note, "Truncated T =", v) ||
                 planned_value(note, "Modified T =", v)) &&
                argument_range(kT, at)) {
                // T is written without decimals, unlike the acceleration and the velocity below.
                std::string text = number_text(v, true);
                edits.push_back(text_edit(at, text));
                title = "Write the planned T = " + text + " into the source";
            } else if (planned_value(note, "New Acc. =", v) && argument_range(kA, at)) {
                std::string text = number_text(v, false);
                edits.push_back(text_edit(at, text));
                title = "Write the planned acceleration A = " + text + " into the source";
            } else if (planned_value(note, "Modified V =", v)) {
                std::string text = number_text(v, false);
                // The planned velocity applies to both ends of the block, so V0 and V1 change
                // together or not at all: if either is no plain number, neither is edited.
                Range v0, v1;
                if (argument_range(kV0, v0) && argument_range(kV1, v1)) {
                    edits.push_back(text_edit(v0, text));
                    edits.push_back(text_edit(v1, text));
                    title = "Write the planned velocity V = " + text + " into the source";
                }
            }
        }
        // All notes of one warning end up in a single action, which applies their edits together;
        // its title names the value edited last.
        if (!edits.empty()) out_.push_back(edit_action(title, doc_.uri, d, edits, true));
    }

    void did_you_mean(const json& d, const Range& r) {
        std::string_view line = doc_.line(r.start.line);
        LineToken t;
        // The diagnostic must start on a word; numbers and signs get no suggestions.
        if (!token_at(line, r.start.character, t) || t.kind != LineToken::word) return;
        std::string word = lower(token_text(line, t));
        // The language's words first, then the program's own names.
        std::vector<std::string_view> names;
        for (const KeywordEntry& e : all_keywords()) names.emplace_back(e.name);
        const std::vector<SourceFile> files = ws_.program_files(doc_);  // keeps the outlines
        for (const SourceFile& f : files) {
            for (const ProgramInfo& p : f.outline->programs) names.emplace_back(p.name);
            for (const DefineInfo& def : f.outline->defines) names.emplace_back(def.name);
        }
        // The program's names are views into the outlines, so `files` has to stay in scope until
        // this call is done.
        std::vector<std::string> near = nearest_words(word, names);
        // Replaces the whole word found at the start of the diagnostic, whatever the length of the
        // diagnostic's own range. Each near word gets its own action, and only the first is
        // preferred.
        Range at{{r.start.line, t.begin}, {r.start.line, t.end}};
        for (size_t k = 0; k < near.size(); ++k)
            out_.push_back(edit_action("Did you mean '" + near[k] + "'?", doc_.uri, d,
                                       json::array({text_edit(at, near[k])}), k == 0));
    }

    void create_subroutine(const json& d, const Range& r) {
        std::string_view line = doc_.line(r.start.line);
        std::vector<LineToken> tokens = line_tokens(line);
        // Stops at the first token that begins at or after the range, whereas planned_values also
        // accepts one that began earlier.
        size_t index = 0;
        while (index < tokens.size() && tokens[index].begin < r.start.character) ++index;
        ArgumentPlace place = argument_place(line, tokens, index);
        LineToken t;
        if (place.keyword != "call" || place.argument != 0 ||
            !token_at(line, r.start.character, t) || t.kind != LineToken::word)
            return;
        std::string name = lower(token_text(line, t));
        // A label spelled like a keyword gets no stub.
        if (is_keyword(name)) return;
        // Falls back to the default unless a result that reads this document has a project; with
        // several, the last one decides.
        int indent = tavo::kDefaultIndent;
        for (const ProgramResult* res : ws_.results_reading(doc_.path))
            if (res->request.project) indent = res->request.project->format_indent();
        int last = doc_.lines.line_count() - 1;
        Position end{last, static_cast<int>(doc_.line(last).size())};
        // Leaves one blank line before the label either way: a last line with text needs a line
        // end of its own first, so "end" is followed by "\n\nname:", while an empty last line
        // needs just one "\n".
        std::string text = doc_.line(last).empty() ? "" : "\n";
        text +=
            "\n" + name + ":\n" + std::string(static_cast<size_t>(indent), ' ') + "ret()\nend\n";
        out_.push_back(edit_action("Create subroutine '" + name + "'", doc_.uri, d,
                                   json::array({text_edit(Range{end, end}, text)}), true));
    }

    // The suppression comment of a finding, inserted where its data says.
    // The data comes back from the client, so every field is checked.
    void suppress_finding(const json& d) {
        const json& data = d["data"];
        if (!data.is_object() || !data.contains("fix")) return;
        const json& fix = data["fix"];
        if (!fix.is_object() || !fix.contains("line") || !fix["line"].is_number_integer() ||
            !fix.contains("character") || !fix["character"].is_number_integer() ||
            !fix.contains("text") || !fix["text"].is_string() || !fix.contains("title") ||
            !fix["title"].is_string())
            return;
        const int line = fix["line"].get<int>(), character = fix["character"].get<int>();
        if (line < 0 || character < 0) return;
        // Start and end are the same position, which makes the edit an insertion.
        const json at = {{"line", line}, {"character", character}};
        json edit = {{"range", {{"start", at}, {"end", at}}}, {"newText", fix["text"]}};
        // Title and text are passed on as the JSON strings they arrived as, without the
        // source_text conversion that edit_action applies.
        out_.push_back({{"title", fix["title"]},
                        {"kind", "quickfix"},
                        {"diagnostics", json::array({d})},
                        {"edit", {{"changes", {{doc_.uri, json::array({edit})}}}}}});
    }

    // Both references must outlive the object; code_actions keeps it for a single call.
    Workspace& ws_;
    const Document& doc_;
    json out_ = json::array();
};

}  // namespace

json code_actions(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    Actions actions(ws, doc);
    if (params.contains("context") && params["context"].contains("diagnostics"))
        for (const json& d : params["context"]["diagnostics"]) actions.for_diagnostic(d);
    return actions.take();
}

}  // namespace tavoc::lsp
