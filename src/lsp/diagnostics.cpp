#include "lsp/diagnostics.h"

#include <algorithm>

#include "lsp/positions.h"

namespace tavoc::lsp {

namespace {

// A place of the user's files as a range (columns are byte offsets there);
// a place without an extent covers the token that starts there, else one
// character; a message of no line stands at the file's start.
Range range_of(const Location& at) {
    int line = at.line > 0 ? at.line - 1 : 0;
    int start = at.column > 0 ? at.column - 1 : 0;
    int end = at.end_column > at.column ? at.end_column - 1 : start;
    if (end == start && at.line > 0 && at.column > 0) {
        LineToken t;
        end = token_at(at.source_line, start, t) && t.begin == start ? t.end : start + 1;
    }
    return Range{{line, start}, {line, end}};
}

}  // namespace

json to_lsp(const Diagnostic& d, const std::string& uri, const UriOf& uri_of) {
    json range = to_json(range_of({d.file, d.line, d.column, d.end_column, d.source_line}));
    int severity = d.severity == Severity::warning ? 2 : d.severity == Severity::note ? 3 : 1;
    json j = {{"range", range},
              {"severity", severity},
              {"source", "tavo"},
              {"message", compiler_text(d.text)}};
    if (d.number >= 0) j["code"] = d.number;
    if (!d.notes.empty()) {
        json related = json::array();
        for (const Note& n : d.notes) {
            // A note of a place of its own (a macro body, a definition, a
            // further unmatched block) points there.
            json location =
                n.where.file.empty() || !uri_of
                    ? json{{"uri", uri}, {"range", range}}
                    : json{{"uri", uri_of(n.where.file)}, {"range", to_json(range_of(n.where))}};
            related.push_back({{"location", location}, {"message", compiler_text(n.text)}});
        }
        j["relatedInformation"] = related;
    }
    return j;
}

json finding_to_lsp(const checks::Finding& f, const std::string& uri, const std::string& docs) {
    const bool one_line = f.end_line <= f.line;
    Range r = range_of({f.file, f.line, f.column, one_line ? f.end_column : 0, f.source_line});
    if (!one_line) r.end = {f.end_line - 1, f.end_column > 0 ? f.end_column - 1 : 0};
    json range = to_json(r);
    const int severity = f.level == checks::Level::error     ? 1
                         : f.level == checks::Level::warning ? 2
                                                             : 3;
    json j = {{"range", range},
              {"severity", severity},
              {"source", "tavo"},
              {"code", checks::rule_info(f.rule).name},
              {"codeDescription", {{"href", checks::rule_doc_url(f.rule, docs)}}},
              {"message", compiler_text(f.message)}};
    if (f.unnecessary) j["tags"] = json::array({1});  // DiagnosticTag.Unnecessary
    if (!f.notes.empty()) {
        json related = json::array();
        for (const std::string& n : f.notes)
            related.push_back(
                {{"location", {{"uri", uri}, {"range", range}}}, {"message", compiler_text(n)}});
        j["relatedInformation"] = related;
    }
    if (!f.fix.text.empty() && f.fix.line > 0 && f.fix.column > 0)
        j["data"] = {{"fix",
                      {{"title", compiler_text(f.fix.title)},
                       {"line", f.fix.line - 1},
                       {"character", f.fix.column - 1},
                       {"text", source_text(f.fix.text)}}}};
    return j;
}

std::vector<json> Publisher::publish(const std::vector<const std::map<std::string, json>*>& lists,
                                     const std::map<std::string, int>& versions) {
    std::map<std::string, json> merged;
    for (const auto& [uri, list] : published_) merged[uri] = json::array();
    // Every open document gets its list, an empty one too.
    for (const auto& [uri, version] : versions) merged[uri] = json::array();
    for (const std::map<std::string, json>* program : lists) {
        for (const auto& [uri, list] : *program) {
            json& m = merged[uri];
            if (!m.is_array()) m = json::array();
            for (const json& d : list)
                if (std::find(m.begin(), m.end(), d) == m.end()) m.push_back(d);
        }
    }
    std::vector<json> messages;
    for (auto& [uri, list] : merged) {
        auto v = versions.find(uri);
        int version = v == versions.end() ? -1 : v->second;
        auto old = published_.find(uri);
        auto old_version = versions_.find(uri);
        bool changed =
            old == published_.end() || old->second != list ||
            (version >= 0 && (old_version == versions_.end() || old_version->second != version));
        if (!changed) continue;
        json params = {{"uri", uri}, {"diagnostics", list}};
        if (version >= 0) params["version"] = version;
        messages.push_back({{"jsonrpc", "2.0"},
                            {"method", "textDocument/publishDiagnostics"},
                            {"params", params}});
        versions_[uri] = version;
    }
    // URIs left with nothing to say stay known as empty, so that a new
    // version of their document still gets its (empty) answer.
    published_ = std::move(merged);
    return messages;
}

}  // namespace tavoc::lsp
