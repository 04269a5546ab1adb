// Rename of programs, subroutines, labels and #define names, in every file
// of the program (include files too), never inside comments or strings; a
// keyword is refused with the reason.
#include "lexer/lexer.h"
#include "lsp/features.h"
#include "lsp/positions.h"

namespace tavoc::lsp {

namespace {

struct Target {
    std::string word;
    Range range;
    bool label = false;  // a program label (else a #define name)
};

Target target_at(Workspace& ws, const Document& doc, Position pos) {
    Target t;
    t.word = word_at(doc, pos, &t.range);
    if (t.word.empty()) throw RequestError{kRequestFailed, "there is no name here to rename"};
    if (is_keyword(t.word))
        throw RequestError{kRequestFailed, "'" + t.word +
                                               "' is a keyword of the language and cannot be "
                                               "renamed"};
    for (const SourceFile& f : ws.program_files(doc)) {
        for (const ProgramInfo& p : f.outline->programs)
            if (p.name == t.word) {
                t.label = true;
                return t;
            }
        for (const DefineInfo& d : f.outline->defines)
            if (d.name == t.word) return t;
    }
    throw RequestError{kRequestFailed, "'" + t.word +
                                           "' is no program, subroutine, label or #define name "
                                           "of this program"};
}

bool identifier(const std::string& s) {
    if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || s[0] == '_')) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

json prepare_rename(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    Target t = target_at(ws, doc, position_from(params.at("position")));
    std::string_view line = doc.line(t.range.start.line);
    return {{"range", to_json(t.range)},
            {"placeholder",
             source_text(line.substr(
                 static_cast<size_t>(t.range.start.character),
                 static_cast<size_t>(t.range.end.character - t.range.start.character)))}};
}

json rename(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    Target t = target_at(ws, doc, position_from(params.at("position")));
    std::string written = utf8_to_latin1(params.at("newName").get<std::string>());
    std::string name = lower(written);
    if (!identifier(name))
        throw RequestError{kRequestFailed, "'" + written +
                                               "' is no name: a letter or '_' first, then "
                                               "letters, digits and '_'"};
    if (is_keyword(name))
        throw RequestError{kRequestFailed, "'" + written + "' is a keyword of the language"};
    if (t.label && name.size() > static_cast<size_t>(kMaxLabelLength))
        throw RequestError{kRequestFailed, "a program label has at most " +
                                               std::to_string(kMaxLabelLength) + " characters"};
    std::vector<SourceFile> files = ws.program_files(doc);
    if (name != t.word)
        for (const SourceFile& f : files) {
            for (const ProgramInfo& p : f.outline->programs)
                if (p.name == name)
                    throw RequestError{kRequestFailed, "'" + written + "' is a program already"};
            for (const DefineInfo& d : f.outline->defines)
                if (d.name == name)
                    throw RequestError{kRequestFailed, "'" + written + "' is defined already"};
        }
    json changes = json::object();
    for (const SourceFile& f : files) {
        json edits = json::array();
        for (const Range& r : word_occurrences(*f.text, t.word))
            edits.push_back({{"range", to_json(r)}, {"newText", source_text(written)}});
        if (!edits.empty()) changes[f.uri] = edits;
    }
    return {{"changes", changes}};
}

}  // namespace tavoc::lsp
