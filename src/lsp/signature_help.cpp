// Signature help: the statement's parameters with the one being typed, for
// every statement with an argument list (the per-axis blocks of linear,
// axmove and the settings counted through the mask's axes).
#include "lsp/arguments.h"
#include "lsp/features.h"
#include "lsp/positions.h"

namespace tavoc::lsp {

json signature_help(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    Position pos = position_from(params.at("position"));
    std::string_view line = doc.line(pos.line);
    int character = std::min<int>(pos.character, static_cast<int>(line.size()));
    ArgumentPlace place = argument_place_at(line, character);
    Signature sig;
    if (place.keyword.empty() || !statement_signature(place.keyword, sig)) return nullptr;
    // The label shows the leading parameters and one block of the group.
    std::string label = sig.keyword + "(";
    json parameters = json::array();
    auto add = [&](const Parameter& p) {
        if (parameters.size()) label += ", ";
        int start = static_cast<int>(label.size());
        label += p.name;
        json par = {{"label", {start, static_cast<int>(label.size())}}};
        if (!p.meaning.empty()) par["documentation"] = p.meaning;
        parameters.push_back(par);
    };
    for (const Parameter& p : sig.lead) add(p);
    for (const Parameter& p : sig.group) add(p);
    if (!sig.group.empty()) label += ", ...";
    label += ")";
    int block = -1;
    int active = -1;
    if (parameter_at(sig, place.argument, &block)) {
        active = block < 0 ? place.argument
                           : static_cast<int>(sig.lead.size()) +
                                 (place.argument - static_cast<int>(sig.lead.size())) %
                                     static_cast<int>(sig.group.size());
    }
    std::string doc_text = sig.documentation;
    if (block >= 0)
        doc_text = "Block " + std::to_string(block + 1) + " of the group.\n\n" + doc_text;
    json signature = {{"label", label},
                      {"documentation", {{"kind", "markdown"}, {"value", mixed_text(doc_text)}}},
                      {"parameters", parameters}};
    if (active >= 0) signature["activeParameter"] = active;
    return {{"signatures", json::array({signature})},
            {"activeSignature", 0},
            {"activeParameter", active >= 0 ? active : static_cast<int>(parameters.size())}};
}

}  // namespace tavoc::lsp
