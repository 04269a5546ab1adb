// Keyword tables: every word of the language and its token code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lang/tokens.h"
#include "lexer/lexer.h"

namespace tavoc {

// Look-ups on ctx.lex.token_word; each sets token_code on a match.
bool lookup_statement_word(LexContext& ctx);
bool lookup_command_word(LexContext& ctx);
// Both tables at once (no name is in both): what the tokenizer asks first.
bool lookup_keyword(LexContext& ctx);
bool lookup_label(LexContext& ctx);

// The number the keyword PI stands for wherever a value may be written.
inline constexpr double kPi = 3.141592653589793;

// Finds a word in either table (lower case); 0 when it is no keyword.
int keyword_code(const char* word, int length);
// The first keyword spelling of a token code ("" when none).
const char* keyword_name(int code);

// Every keyword of both tables (statement table first) with its token code.
struct KeywordEntry {
    const char* name;
    int code;
};
const std::vector<KeywordEntry>& all_keywords();
// The keywords nearest to a word that is none, for "did you mean": those at
// the smallest edit distance (insertions, deletions, substitutions and
// swaps of neighbours), if it is small for the word's length; at most
// `limit`, in table order. Empty when none is near.
std::vector<std::string> nearest_keywords(std::string_view word, size_t limit = 3);
// The same over any names (the keywords and a program's own labels and
// definitions, say), in the order given; the word itself is none of them.
std::vector<std::string> nearest_words(std::string_view word,
                                       const std::vector<std::string_view>& candidates,
                                       size_t limit = 3);
// The most slots of the keyword index that looking up a keyword visits.
int keyword_longest_probe();

}  // namespace tavoc
