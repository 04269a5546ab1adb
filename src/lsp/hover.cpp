// Hover: a keyword's syntax and description from the reference, the value
// the controller receives for a number in a statement (with the axis's user
// unit from the project file), a program's kind and address, a definition's
// text.
#include <cmath>
#include <cstdio>

#include "lsp/arguments.h"
#include "lsp/features.h"
#include "lsp/positions.h"
#include "lsp/reference.h"
#include "lsp/values.h"

namespace tavoc::lsp {

namespace {

// The selected axes of a literal mask (bits 0 to 3), in order.
std::vector<int> mask_axes(std::string_view text) {
    std::vector<int> axes;
    SourceNumber n = read_source_number(text);
    // The range is checked before the cast to int; a mask that is unreadable or out of range
    // selects no axis.
    if (!n.ok || n.value < 0 || n.value > 65535) return axes;
    int mask = static_cast<int>(n.value);
    // Mask 5 has bits 0 and 2 set and gives axes 1 and 3. Stopping at bit 3 keeps axis - 1 within
    // 0 to 3 where the caller indexes the project's axes.
    for (int bit = 0; bit < 4; ++bit)
        if (mask & (1 << bit)) axes.push_back(bit + 1);
    return axes;
}

// "= 2.5 mm on X": a position in the user unit of its axis.
std::string user_unit_text(const Workspace& ws, const Document& doc, std::string_view line,
                           const std::vector<LineToken>& tokens, const ArgumentPlace& place,
                           std::string_view number) {
    Signature sig;
    if (!statement_signature(place.keyword, sig)) return "";
    int block = -1;
    const Parameter* p = parameter_at(sig, place.argument, &block);
    // Only a position inside a per-axis block can be converted. The signature also needs a leading
    // argument, since the first argument is read below as the axis mask.
    if (!p || block < 0 || p->meaning.rfind("position", 0) != 0 || sig.lead.empty()) return "";
    std::vector<std::pair<size_t, size_t>> args =
        argument_tokens(line, tokens, static_cast<size_t>(place.open_paren));
    // The mask has to be a single token; an expression is not evaluated here, so the axis would be
    // unknown.
    if (args.empty() || args[0].second != args[0].first + 1) return "";
    std::vector<int> axes = mask_axes(token_text(line, tokens[args[0].first]));
    // Blocks follow the selected axes in order: with mask 6 the axes are 2 and 3, so block 1
    // belongs to axis 3. A block beyond the selected axes gets no text.
    if (static_cast<size_t>(block) >= axes.size()) return "";
    int axis = axes[static_cast<size_t>(block)];
    // The first result whose project gives this axis both a scale and a unit decides; results
    // without them are passed over.
    for (const ProgramResult* r : ws.results_reading(doc.path)) {
        if (!r->request.project) continue;
        const tavo::AxisSettings& a = r->request.project->axes[static_cast<size_t>(axis - 1)];
        if (!a.counts_per_unit || !a.unit) continue;
        SourceNumber n = read_source_number(number);
        if (!n.ok) return "";
        char buf[64];
        // Dividing by the counts per unit turns 5000 at 2000 counts per unit into 2.5, printed
        // with up to six significant digits.
        snprintf(buf, sizeof buf, "%.6g", n.value / *a.counts_per_unit);
        return std::string("\n\nOn axis ") + std::to_string(axis) +
               (a.name ? " (" + *a.name + ")" : "") + ": " + buf + " " + *a.unit + ".";
    }
    return "";
}

// Expects the word in lower case, as the outline stores its names. The first match in file order
// wins, and within one file programs are tried before definitions.
std::string name_hover(Workspace& ws, const Document& doc, const std::string& word) {
    for (const SourceFile& f : ws.program_files(doc)) {
        for (const ProgramInfo& p : f.outline->programs) {
            if (p.name != word) continue;
            // The PLC flag is tested first because a PLC program containing RET has the subroutine
            // flag set as well.
            std::string kind = p.plc          ? "PLC program"
                               : p.subroutine ? "subroutine"
                                              : "motion program";
            std::string text = "**" + p.written + "**: " + kind;
            if (const ProgramSymbol* s = ws.program_symbol(word)) {
                text += ", address " + std::to_string(s->address);
            } else {
                text += " (address known after a successful compile)";
            }
            return text;
        }
        for (const DefineInfo& d : f.outline->defines)
            if (d.name == word) return "```tavo\n#define " + d.name + " " + d.replacement + "\n```";
    }
    return "";
}

}  // namespace

json hover(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    Position pos = position_from(params.at("position"));
    std::string_view line = doc.line(pos.line);
    std::vector<LineToken> tokens = line_tokens(line);
    LineToken t;
    if (!token_at(line, pos.character, t)) return nullptr;
    // argument_place needs the token's place in the list, so it is found again by its start
    // offset, which no two tokens of a line share.
    size_t index = tokens.size();
    for (size_t k = 0; k < tokens.size(); ++k)
        if (tokens[k].begin == t.begin) index = k;
    std::string written(token_text(line, t));
    std::string text;
    if (t.kind == LineToken::number) {
        ArgumentPlace place = argument_place(line, tokens, index);
        text = describe_number(place.keyword, place.argument, written);
        if (!place.keyword.empty()) text += user_unit_text(ws, doc, line, tokens, place, written);
    } else if (t.kind == LineToken::word) {
        std::string word = lower(written);
        // Keywords are tried before names, so a label that is also a keyword shows the keyword's
        // text and not the program's.
        if (const KeywordDoc* d = keyword_doc(word)) {
            text = "```tavo\n" + d->syntax + "\n```\n\n" + d->description;
            if (!d->section.empty()) text += "\n\n*Reference: " + d->section + "*";
        } else if (is_keyword(word)) {
            text = "`" + word + "` (keyword)";
        } else {
            text = name_hover(ws, doc, word);
        }
    }
    // Strings, punctuation and unknown names leave the text empty, and the reply is then null.
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", mixed_text(text)}}},
            {"range", to_json(Range{{pos.line, t.begin}, {pos.line, t.end}})}};
}

}  // namespace tavoc::lsp
