// The language reference (docs/reference.md, embedded at build time) read as
// keyword documentation: the syntax and the description of each keyword.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavoc::lsp {

// The reference's Markdown text (UTF-8).
const char* reference_text();

struct KeywordDoc {
    std::string syntax;       // "delay(t)", or the bare word
    std::string description;  // one paragraph of Markdown
    std::string section;      // "9 Timing and interrupts"
};

// Documentation of a keyword (lower case); null when the reference has none.
const KeywordDoc* keyword_doc(std::string_view word);

// Parses a reference text; `lookup` gives the documentation per word.
class KeywordDocs {
  public:
    explicit KeywordDocs(std::string_view markdown);
    const KeywordDoc* find(std::string_view word) const;

  private:
    std::vector<std::pair<std::string, KeywordDoc>> docs_;  // sorted by word
};

// The parameter names of a syntax line: "axmove(mask, acc, pos, vel, ...)"
// gives mask, acc, pos, vel (a trailing "..." is dropped).
std::vector<std::string> syntax_parameters(std::string_view syntax);

}  // namespace tavoc::lsp
