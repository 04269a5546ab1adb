// What a source declares and uses, read without compiling it: the programs
// with their labels and extents, the #define names, the #include lines, and
// the tokens of a line for position look-ups.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lsp/text.h"

namespace tavoc::lsp {

struct LineToken {
    enum Kind { word, number, string, punct };
    Kind kind = punct;
    int begin = 0;  // byte offsets into the line
    int end = 0;
};

// The tokens of one line, up to its comment (';' outside a string). A
// number is digits, letters and points from a digit on (also after '.' or a
// '-' directly followed by a digit or '.'), with the sign of an exponent.
std::vector<LineToken> line_tokens(std::string_view line);

struct ProgramInfo {
    std::string name;     // lower case
    std::string written;  // as in the source
    Range label;          // the label without its colon
    Range extent;         // from the label to the end of its END (or of the text)
    bool subroutine = false;
    bool plc = false;
};

struct DefineInfo {
    std::string name;  // lower case
    std::string replacement;
    Range range;  // the name
    int line = 0;
};

struct IncludeInfo {
    std::string file;  // as written between the quotes
    Range range;       // the name between the quotes
    int line = 0;
};

struct Outline {
    std::vector<ProgramInfo> programs;
    std::vector<DefineInfo> defines;
    std::vector<IncludeInfo> includes;
};

Outline scan_outline(std::string_view text);

// Every use of `name` (lower case) as a word outside comments and strings.
std::vector<Range> word_occurrences(std::string_view text, std::string_view name);

// Lower-cases ASCII letters.
std::string lower(std::string_view s);

// True for a word of the keyword tables (lower case).
bool is_keyword(std::string_view word);

}  // namespace tavoc::lsp
