// The one layout of TAVO sources, line by line.
//
// Program labels stand at column 0 and the statements of a program one
// indent in, deeper by one for each enclosing if/else/endif and while/wend
// block (a line that goes on with the open parentheses of the line before is
// one deeper still); `end` closes the program at column 0. Blanks: one after
// each comma, none inside parentheses, one around `=` and the two-operand
// operators of assignments and conditions, one after `if`, `while` and
// `wait_until`. Keywords and register names are written in lower case
// (strings, labels and defined names stay as written). Trailing blanks go,
// blank lines are collapsed to one (none at the start and the end of the
// file), and every line keeps its own line end. Comments stay on their
// lines; the trailing comments of consecutive lines start in one column.
//
// Some lines are kept exactly as written: `#include`, `#define` and macro
// library lines, lines longer than the compiler's line pieces, lines with
// bytes the compiler reads as no text (NUL, a carriage return of its own,
// DEL, control characters) and lines with an unterminated string. Blanks are only ever added or
// removed next to characters that end a word for every stage that looks at words (the tokenizer,
// #define substitution and the macro calls), so the words of a line stay the words they were.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavoc::fmt {

struct FormatOptions {
    int indent = 4;  // blanks per level
    // Only the lines first_line..last_line (from 0, inclusive) may change;
    // last_line -1: to the end.
    int first_line = 0;
    int last_line = -1;
};

// A line of the source and what the layout proposes for it.
struct LaidLine {
    size_t begin = 0;      // offset of the line in the text
    size_t length = 0;     // its content, without the line end
    size_t ending = 0;     // bytes of its line end: 0 (last line), 1 (LF) or 2 (CR LF)
    bool changed = false;  // the layout proposes `text` (or dropping the line)
    bool dropped = false;  // a blank line the layout removes
    std::string text;      // the proposed content, without the line end
};

struct Layout {
    std::vector<LaidLine> lines;
};

Layout lay_out(std::string_view source, const FormatOptions& options);

// The text with the proposals of the lines whose `take` entry is set, every
// other line as written.
std::string assemble(std::string_view source, const Layout& layout, const std::vector<char>& take);

}  // namespace tavoc::fmt
