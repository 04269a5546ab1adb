// Completion by where the cursor stands: after `call(` the subroutines,
// after `run_m_program(` and `stop_m_program(` the motion programs; in an
// argument the names and values that fit, each telling the parameter; at
// the start of a statement the statement keywords and macros; elsewhere
// variables, state variables, registers, functions and definitions.
#include <set>

#include "compile/statement_loop.h"
#include "lexer/keywords.h"
#include "lsp/arguments.h"
#include "lsp/features.h"
#include "lsp/positions.h"
#include "lsp/reference.h"

namespace tavoc::lsp {

namespace {

// Completion item kinds.
constexpr int kFunction = 3;
// The numbers are the protocol's own CompletionItemKind values and go out unchanged in every item,
// so they cannot be renumbered.
constexpr int kVariable = 6;
constexpr int kKeyword = 14;
constexpr int kReference = 18;
constexpr int kConstant = 21;

// A code counts when the statement loop's table holds a handler for it. The var1 to var128 codes
// are left out even if they have one, which keeps 128 variables from crowding the statement list.
bool starts_statement(int code) {
    return dispatch_entry(2, code).handler != nullptr && !(code >= KW_VAR1 && code <= KW_VAR128);
}

// Relies on the order of the keyword codes: a code added inside either range is offered in
// expressions at once, one added outside needs a test of its own here, as KW_AND and KW_OR have.
bool in_expression(int code) {
    return (code >= KW_FIRST_STATE && code <= KW_ENCHLT_REG) || (code >= KW_ABS && code <= KW_PI) ||
           code == KW_AND || code == KW_OR;
}

// A name without documentation gives a bare item of label and kind; a documented one gains its
// syntax and description, and becomes a function when that syntax is a call.
json keyword_item(const std::string& name, const ClientOptions& client) {
    json item = {{"label", name}, {"kind", kKeyword}};
    const KeywordDoc* d = keyword_doc(name);
    if (!d) return item;
    item["detail"] = d->syntax;
    item["documentation"] = {{"kind", "markdown"}, {"value", d->description}};
    // Only a parenthesis directly after the name makes a call; the length test keeps the index
    // valid when the syntax is the name alone.
    bool call = d->syntax.size() > name.size() && d->syntax[name.size()] == '(';
    if (!call) return item;
    item["kind"] = kFunction;
    if (!client.snippets) {
        item["insertText"] = name;
        return item;
    }
    std::vector<std::string> params = syntax_parameters(d->syntax);
    std::string snippet = name + "(";
    for (size_t k = 0; k < params.size(); ++k) {
        if (k) snippet += ", ";
        std::string p;
        // These three characters have a meaning of their own inside a snippet placeholder and
        // would break it. For a name f with the parameters $a and b the snippet becomes f(${1:a},
        // ${2:b})$0.
        for (char c : params[k])
            if (c != '$' && c != '}' && c != '\\') p.push_back(c);
        snippet += "${" + std::to_string(k + 1) + ":" + p + "}";
    }
    item["insertText"] = snippet + ")$0";
    // 2 is the protocol's Snippet format; without it the client would insert the placeholders as
    // literal text.
    item["insertTextFormat"] = 2;
    return item;
}

// The words before the cursor on its line, up to the cursor.
bool at_statement_start(std::string_view line, int character) {
    std::vector<LineToken> tokens = line_tokens(line.substr(0, static_cast<size_t>(character)));
    if (tokens.empty()) return true;
    // The word must touch the cursor: "whi" with the cursor at 3 is still being typed, while "whi
    // " with the cursor at 4 is finished and no longer a start.
    if (tokens.size() == 1 && tokens[0].kind == LineToken::word && tokens[0].end == character)
        return true;  // the first word, being typed
    // After a label on the same line ("name: stmt").
    return false;
}

}  // namespace

json completion(Workspace& ws, const json& params, const ClientOptions& client) {
    const Document& doc = ws.require(params);
    Position pos = position_from(params.at("position"));
    std::string_view line = doc.line(pos.line);
    // A column past the line's end is pulled back to it. A line number outside the document gives
    // an empty line, hence column 0.
    int character = std::min<int>(pos.character, static_cast<int>(line.size()));
    json items = json::array();
    std::set<std::string> names;
    auto add = [&](json item) {
        // The first item with a label wins, so the order of the calls below decides which detail
        // is shown for a name found twice.
        if (names.insert(item["label"].get<std::string>()).second) items.push_back(std::move(item));
    };
    std::vector<SourceFile> files = ws.program_files(doc);

    ArgumentPlace place = argument_place_at(line, character);
    int code = place.keyword.empty()
                   ? 0
                   : keyword_code(place.keyword.c_str(), static_cast<int>(place.keyword.size()));
    if (code == KW_CALL || code == KW_RUN_M_PROGRAM || code == KW_STOP_M_PROGRAM) {
        // Program labels: subroutines for call, motion programs otherwise.
        for (const SourceFile& f : files)
            for (const ProgramInfo& p : f.outline->programs) {
                // PLC programs are never offered. For call only subroutines pass; for the other
                // two keywords only programs that are not subroutines.
                if (p.plc || p.subroutine != (code == KW_CALL)) continue;
                add({{"label", source_text(p.name)},
                     {"kind", kReference},
                     {"detail", p.subroutine ? "subroutine" : "motion program"}});
            }
        return {{"isIncomplete", false}, {"items", items}};
    }

    if (!place.keyword.empty()) {
        // An argument: what may stand there, each item telling the parameter.
        Signature sig;
        // Stays empty when the keyword has no signature or the argument no parameter; the items
        // then go out untagged.
        std::string hint;
        if (statement_signature(place.keyword, sig)) {
            int block = -1;
            if (const Parameter* p = parameter_at(sig, place.argument, &block))
                hint = p->name + (p->meaning.empty() ? "" : ": " + p->meaning);
        }
        auto tagged = [&](json item) {
            if (!hint.empty()) item["labelDetails"] = {{"description", hint}};
            // A macro keeps its #define text as detail, while a variable, having none, shows the
            // hint there.
            if (!hint.empty() && !item.contains("detail")) item["detail"] = hint;
            return item;
        };
        // Macros are not narrowed to the parameter's type. They come before the variables, so a
        // macro named var5 keeps its definition.
        for (const SourceFile& f : files)
            for (const DefineInfo& d : f.outline->defines)
                add(tagged({{"label", source_text(d.name)},
                            {"kind", kConstant},
                            {"detail", source_text("#define " + d.name + " " + d.replacement)}}));
        for (int v = 1; v <= 128; ++v)
            add(tagged({{"label", "var" + std::to_string(v)}, {"kind", kVariable}}));
        return {{"isIncomplete", false}, {"items", items}};
    }

    bool start = at_statement_start(line, character);
    for (const KeywordEntry& e : all_keywords()) {
        // One list or the other, never both: statement keywords at a start, expression keywords
        // elsewhere.
        if (start ? !starts_statement(e.code) : !in_expression(e.code)) continue;
        add(keyword_item(e.name, client));
    }
    for (const SourceFile& f : files) {
        for (const DefineInfo& d : f.outline->defines)
            add({{"label", source_text(d.name)},
                 {"kind", kConstant},
                 {"detail", source_text("#define " + d.name + " " + d.replacement)}});
        if (start) continue;
    }
    // Names the keyword loop has already added are dropped by add.
    if (!start)
        for (int v = 1; v <= 128; ++v)
            add({{"label", "var" + std::to_string(v)}, {"kind", kVariable}});
    return {{"isIncomplete", false}, {"items", items}};
}

}  // namespace tavoc::lsp
