// The positional arguments of statements, for signature help, inlay hints,
// completion and the planner's quick fixes: names from the language
// reference, meanings and units from the number layouts of the statements.
//
// This is the one interface the features read argument meanings through,
// so that it can be answered from another source of the same facts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavoc::lsp {

struct Parameter {
    std::string name;     // "P0"
    std::string meaning;  // "position, counts" (empty when the number is taken as written)
};

struct Signature {
    std::string keyword;
    std::string label;          // "linear(mask, P0, V0, P1, V1, T, A, ...)"
    std::string documentation;  // Markdown
    std::vector<Parameter> lead;
    // Repeated once per selected axis (or per further value); empty: none.
    std::vector<Parameter> group;
};

// The signature of a statement with an argument list; false for other words.
bool statement_signature(std::string_view keyword, Signature& out);

// The parameter of argument `index` (from 0); `block` gets the repetition
// of the group it belongs to (from 0), -1 for a leading one. Null past the
// end of a signature without a group.
const Parameter* parameter_at(const Signature& s, int index, int* block = nullptr);

}  // namespace tavoc::lsp
