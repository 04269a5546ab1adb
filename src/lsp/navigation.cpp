// Navigation: go to the definition of a program, label or #define name (or
// the file of an #include line), its references across the program's files,
// and the highlight of its uses in one document.
#include "lsp/features.h"
#include "lsp/positions.h"

namespace tavoc::lsp {

namespace {

// A name that programs and definitions may declare (the PLC program's label
// is a keyword that is also a program).
bool declarable(const std::string& word) {
    return !word.empty() && (!is_keyword(word) || word == "plc_program");
}

std::vector<Range> declarations(const Outline& outline, const std::string& word) {
    std::vector<Range> out;
    for (const ProgramInfo& p : outline.programs)
        if (p.name == word) out.push_back(p.label);
    for (const DefineInfo& d : outline.defines)
        if (d.name == word) out.push_back(d.range);
    return out;
}

}  // namespace

json definition(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    Position pos = position_from(params.at("position"));
    for (const IncludeInfo& inc : doc.outline().includes) {
        if (inc.line != pos.line) continue;
        std::string path = ws.find_include(doc.path, inc.file);
        if (path.empty()) return json::array();
        return json::array({location(ws.uri_of_path(path), Range{})});
    }
    std::string word = word_at(doc, pos);
    if (!declarable(word)) return json::array();
    json out = json::array();
    for (const SourceFile& f : ws.program_files(doc))
        for (const Range& r : declarations(*f.outline, word)) out.push_back(location(f.uri, r));
    return out;
}

json references(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    Position pos = position_from(params.at("position"));
    bool with_declaration = true;
    if (params.contains("context") && params["context"].contains("includeDeclaration"))
        with_declaration = params["context"]["includeDeclaration"].get<bool>();
    std::string word = word_at(doc, pos);
    if (!declarable(word)) return json::array();
    json out = json::array();
    for (const SourceFile& f : ws.program_files(doc)) {
        std::vector<Range> declared = declarations(*f.outline, word);
        for (const Range& r : word_occurrences(*f.text, word)) {
            bool is_declaration = false;
            for (const Range& d : declared) is_declaration = is_declaration || d == r;
            if (is_declaration && !with_declaration) continue;
            out.push_back(location(f.uri, r));
        }
    }
    return out;
}

json document_highlight(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    Position pos = position_from(params.at("position"));
    std::string word = word_at(doc, pos);
    json out = json::array();
    if (word.empty()) return out;
    std::vector<Range> declared = declarations(doc.outline(), word);
    for (const Range& r : word_occurrences(doc.text, word)) {
        bool is_declaration = false;
        for (const Range& d : declared) is_declaration = is_declaration || d == r;
        // Kinds: 2 read, 3 write (the declaration).
        out.push_back({{"range", to_json(r)}, {"kind", is_declaration ? 3 : 2}});
    }
    return out;
}

}  // namespace tavoc::lsp
