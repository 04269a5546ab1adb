// Semantic tokens: keywords, user variables, the temporaries var121 to
// var128 that expression splitting uses, state variables, registers,
// program labels, #define names, macros of the library, numbers.
#include <set>

#include "lexer/keywords.h"
#include "lsp/features.h"
#include "lsp/positions.h"

namespace tavoc::lsp {

namespace {

enum Type { kKeyword, kVariable, kProperty, kEnumMember, kFunction, kMacro, kNumber };
enum Modifier { kDeclaration = 1, kReadonly = 2, kTemporary = 4 };

// The temporaries of expression splitting: var121 to var128.
constexpr int kFirstTemporary = KW_VAR1 + 120;
constexpr int kFirstRegister = KW_FIRST_REGISTER;

// The macro names of a library text: the line after each #start_macro.
void macro_names(const std::string& text, std::set<std::string>& out) {
    size_t at = 0;
    while ((at = lower(text).find("#start_macro", at)) != std::string::npos) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) break;
        size_t start = text.find_first_not_of(" \t\r\n", nl);
        if (start == std::string::npos) break;
        size_t end = start;
        while (end < text.size() &&
               (isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        if (end > start) out.insert(lower(std::string_view(text).substr(start, end - start)));
        at = end;
    }
}

}  // namespace

json semantic_tokens_legend() {
    return {{"tokenTypes",
             {"keyword", "variable", "property", "enumMember", "function", "macro", "number"}},
            {"tokenModifiers", {"declaration", "readonly", "temporary"}}};
}

json semantic_tokens(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    Range range{{0, 0}, {doc.lines.line_count(), 0}};
    if (params.contains("range")) range = range_from(params["range"]);

    std::set<std::string> labels, defines, macros;
    for (const SourceFile& f : ws.program_files(doc)) {
        for (const ProgramInfo& p : f.outline->programs) labels.insert(p.name);
        for (const DefineInfo& d : f.outline->defines) defines.insert(d.name);
    }
    for (const ProgramResult* r : ws.results_reading(doc.path)) {
        SourceFile lib;
        std::string path = r->request.macro_library;
        if (!path.empty() && path[0] == '/' && ws.source_file(path, lib))
            macro_names(*lib.text, macros);
    }

    std::vector<int> data;
    data.reserve(static_cast<size_t>(doc.lines.line_count()) * 10);
    int prev_line = 0, prev_start = 0;
    auto push = [&](int line, int start, int length, int type, int modifiers) {
        data.push_back(line - prev_line);
        data.push_back(line == prev_line ? start - prev_start : start);
        data.push_back(length);
        data.push_back(type);
        data.push_back(modifiers);
        prev_line = line;
        prev_start = start;
    };
    int last = std::min(range.end.line, doc.lines.line_count() - 1);
    std::string word;
    for (int n = std::max(0, range.start.line); n <= last; ++n) {
        std::string_view line = doc.line(n);
        std::vector<LineToken> tokens = line_tokens(line);
        for (size_t k = 0; k < tokens.size(); ++k) {
            const LineToken& t = tokens[k];
            int length = t.end - t.begin;
            if (t.kind == LineToken::number) {
                push(n, t.begin, length, kNumber, 0);
                continue;
            }
            if (t.kind != LineToken::word) continue;
            word = lower(token_text(line, t));
            bool colon =
                static_cast<size_t>(t.end) < line.size() && line[static_cast<size_t>(t.end)] == ':';
            int code =
                word.size() < 64 ? keyword_code(word.c_str(), static_cast<int>(word.size())) : 0;
            if (code >= KW_VAR1 && code <= KW_VAR128) {
                push(n, t.begin, length, kVariable, code >= kFirstTemporary ? kTemporary : 0);
            } else if (code >= KW_FIRST_STATE && code <= KW_LAST_STATE) {
                push(n, t.begin, length, kProperty, kReadonly);
            } else if (code >= kFirstRegister && code <= KW_ENCHLT_REG) {
                push(n, t.begin, length, kEnumMember, 0);
            } else if (code == KW_PLC_PROGRAM) {
                push(n, t.begin, length, kFunction, colon ? kDeclaration : 0);
            } else if (code != 0 || word == "#include" || word == "#define") {
                push(n, t.begin, length, kKeyword, 0);
            } else if (labels.count(word)) {
                push(n, t.begin, length, kFunction, colon ? kDeclaration : 0);
            } else if (defines.count(word)) {
                bool declaration = k == 1 && lower(token_text(line, tokens[0])) == "#define";
                push(n, t.begin, length, kMacro, declaration ? kDeclaration : kReadonly);
            } else if (macros.count(word)) {
                push(n, t.begin, length, kMacro, 0);
            }
        }
    }
    return {{"data", data}};
}

}  // namespace tavoc::lsp
