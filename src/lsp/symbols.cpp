// Symbols: the outline of a document (programs with their labels, #define
// names) and the workspace's programs and definitions by name.
#include "lsp/features.h"

namespace tavoc::lsp {

namespace {

// PLC is tested first, so a program with both flags set is reported as Module. The numbers are the
// protocol's SymbolKind codes.
int symbol_kind(const ProgramInfo& p) {
    if (p.plc) return 2;           // Module
    return p.subroutine ? 6 : 12;  // Method : Function
}

std::string symbol_detail(const ProgramInfo& p) {
    return p.plc ? "PLC program" : p.subroutine ? "subroutine" : "motion program";
}

}  // namespace

// Each program becomes a node spanning its whole extent, with its label as the part to select. The
// protocol wants selectionRange to lie inside range, so extent has to cover label. A document that
// is not open makes require throw.
json document_symbols(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    json out = json::array();
    for (const ProgramInfo& p : doc.outline().programs) {
        json label = {{"name", source_text(p.written + ":")},
                      {"detail", "label"},
                      {"kind", 20},  // Key
                      {"range", to_json(p.label)},
                      {"selectionRange", to_json(p.label)}};
        out.push_back({{"name", source_text(p.written)},
                       {"detail", symbol_detail(p)},
                       {"kind", symbol_kind(p)},
                       {"range", to_json(p.extent)},
                       {"selectionRange", to_json(p.label)},
                       {"children", json::array({label})}});
    }
    // Defines are added after all programs as top-level entries, so the array is not in source
    // order when the two are mixed in the text.
    for (const DefineInfo& d : doc.outline().defines) {
        out.push_back({{"name", source_text(d.name)},
                       {"detail", source_text(d.replacement)},
                       {"kind", 14},  // Constant
                       {"range", to_json(d.range)},
                       {"selectionRange", to_json(d.range)}});
    }
    return out;
}

// Searches the open documents only, by substring: the query "ab" finds "cab1". An empty query is
// found at position 0 of each name and so lists everything.
json workspace_symbols(Workspace& ws, const json& params) {
    // Names are compared as source bytes, so the client's UTF-8 has to become Latin-1 first, or a
    // character above 127 would be two bytes here and one in the name.
    std::string query =
        params.contains("query") ? lower(utf8_to_latin1(params["query"].get<std::string>())) : "";
    json out = json::array();
    for (const auto& [uri, doc] : ws.documents()) {
        for (const ProgramInfo& p : doc.outline().programs) {
            if (p.name.find(query) == std::string::npos) continue;
            out.push_back({{"name", source_text(p.written)},
                           {"kind", symbol_kind(p)},
                           {"containerName", symbol_detail(p)},
                           {"location", location(uri, p.extent)}});
        }
        for (const DefineInfo& d : doc.outline().defines) {
            if (d.name.find(query) == std::string::npos) continue;
            out.push_back({{"name", source_text(d.name)},
                           {"kind", 14},
                           {"containerName", "#define"},
                           {"location", location(uri, d.range)}});
        }
    }
    return out;
}

}  // namespace tavoc::lsp
