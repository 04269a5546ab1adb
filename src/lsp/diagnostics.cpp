#include "lsp/diagnostics.h"

#include <algorithm>

namespace tavoc::lsp {

json to_lsp(const Diagnostic& d, const std::string& uri) {
    int line = d.line > 0 ? d.line - 1 : 0;
    int start = d.column > 0 ? d.column - 1 : 0;
    int end = d.end_column > d.column ? d.end_column - 1 : start;
    // A place without an extent is one character wide; a message of no
    // line stands at the file's start.
    if (end == start && d.line > 0 && d.column > 0) end = start + 1;
    json j = {{"range", to_json(Range{{line, start}, {line, end}})},
              {"severity", d.severity == Severity::warning ? 2 : 1},
              {"source", "tavo"},
              {"message", compiler_text(d.text)}};
    if (d.number >= 0) j["code"] = d.number;
    if (!d.notes.empty()) {
        json related = json::array();
        for (const std::string& n : d.notes)
            related.push_back({{"location", {{"uri", uri}, {"range", j["range"]}}},
                               {"message", compiler_text(n)}});
        j["relatedInformation"] = related;
    }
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
