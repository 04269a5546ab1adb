// Where a position stands in its line: the token under it, and the
// statement and argument it belongs to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lsp/documents.h"
#include "lsp/outline.h"

namespace tavoc::lsp {

// The token under `character`, or the word or number ending just before it.
bool token_at(std::string_view line, int character, LineToken& out);

// The text of a token.
inline std::string_view token_text(std::string_view line, const LineToken& t) {
    return line.substr(static_cast<size_t>(t.begin), static_cast<size_t>(t.end - t.begin));
}

// The word under a position, lower case (empty when none); `range` its place.
std::string word_at(const Document& doc, Position pos, Range* range = nullptr);

// The statement argument a place belongs to.
struct ArgumentPlace {
    std::string keyword;  // lower case; empty when the place is in no argument list
    int argument = -1;    // from 0
    int open_paren = -1;  // index of the '(' token
    int keyword_token = -1;
};

// The argument list that token `index` stands in (the innermost one whose
// '(' follows a word), or, for `index` == tokens.size(), the place after the
// last token.
ArgumentPlace argument_place(std::string_view line, const std::vector<LineToken>& tokens,
                             size_t index);

// The place before `character`: the argument it is typed into.
ArgumentPlace argument_place_at(std::string_view line, int character);

// The arguments of the statement whose '(' is token `open`: the token
// ranges [first, last) of each, up to the matching ')' or the line's end.
std::vector<std::pair<size_t, size_t>> argument_tokens(std::string_view line,
                                                       const std::vector<LineToken>& tokens,
                                                       size_t open);

}  // namespace tavoc::lsp
