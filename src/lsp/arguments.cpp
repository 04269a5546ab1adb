/*
 * Takes a statement's parameter names from its documented syntax and their meanings from its
 * argument layout, splits them into a leading part and a repeating group, and uses that split to
 * turn an argument's position into its parameter.
 */
#include "lsp/arguments.h"

#include "lsp/reference.h"
#include "lsp/values.h"

namespace tavoc::lsp {

bool statement_signature(std::string_view keyword, Signature& out) {
    const KeywordDoc* d = keyword_doc(keyword);
    if (!d) return false;
    size_t open = d->syntax.find('(');
    if (open == std::string::npos) return false;
    out = Signature{};
    out.keyword = std::string(keyword);
    out.label = d->syntax;
    out.documentation = d->description;
    std::vector<std::string> names = syntax_parameters(d->syntax);
    bool repeated = d->syntax.find("...") != std::string::npos;
    std::vector<ArgumentMeaning> lead, group;
    if (argument_layout(keyword, lead, group)) {
        size_t k = 0;
        // k runs on from lead into group, so both draw names in syntax order; a layout longer than
        // the syntax falls back to "value".
        auto name = [&](size_t i) { return i < names.size() ? names[i] : std::string("value"); };
        auto meaning = [](const ArgumentMeaning& m) {
            return m.unit.empty() ? m.what : m.what + ", " + m.unit;
        };
        for (const ArgumentMeaning& m : lead) out.lead.push_back({name(k++), meaning(m)});
        for (const ArgumentMeaning& m : group) out.group.push_back({name(k++), meaning(m)});
        return true;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // Without a layout, only the last name of a syntax with "..." repeats.
        if (repeated && i + 1 == names.size())
            out.group.push_back({names[i], ""});
        else
            out.lead.push_back({names[i], ""});
    }
    return true;
}

const Parameter* parameter_at(const Signature& s, int index, int* block) {
    if (block) *block = -1;
    if (index < 0) return nullptr;
    if (static_cast<size_t>(index) < s.lead.size()) return &s.lead[static_cast<size_t>(index)];
    if (s.group.empty()) return nullptr;
    // With 1 leading parameter and a group of 6, index 9 gives k = 8: block 1, group[2].
    size_t k = static_cast<size_t>(index) - s.lead.size();
    if (block) *block = static_cast<int>(k / s.group.size());
    return &s.group[k % s.group.size()];
}

}  // namespace tavoc::lsp
