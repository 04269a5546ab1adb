/*
 * Reads source text line by line into tokens, and from these finds declarations and word uses
 * without compiling. Lines are cut first, then split into tokens up to their comment; the outline
 * scan and the word search both build on these two steps. Letter classes and keywords come from
 * the lexer's tables. Names are stored and compared in lower case, while positions are zero-based
 * lines with byte offsets. Nothing is kept between calls; within one outline scan the program
 * still open carries over from line to line, so lines must come in order.
 */
#include "lsp/outline.h"

#include <cctype>

#include "lexer/keywords.h"
#include "lexer/tokenizer.h"

namespace tavoc::lsp {

namespace {

CharClass cls(char c) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    return word_class(static_cast<unsigned char>(c));
}

bool word_char(char c) {
    CharClass k = cls(c);
    return k == CC_LETTER || k == CC_DIGIT;
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Calls f(line number, line text) for every line.
template <typename F>
void for_each_line(std::string_view text, F f) {
    size_t pos = 0;
    int line = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        // The end > pos test keeps an empty line from reading the byte before its own start.
        // Dropping "\r" does not shift any offset within the line.
        size_t content = end > pos && text[end - 1] == '\r' ? end - 1 : end;
        f(line, text.substr(pos, content - pos));
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
        ++line;
    }
}

// Gives the first match at or after from, or -1. Only hay is lower-cased, so needle must already
// be in lower case.
int find_ignoring_case(std::string_view hay, std::string_view needle, size_t from) {
    if (needle.size() > hay.size()) return -1;
    for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() &&
               std::tolower(static_cast<unsigned char>(hay[i + k])) == needle[k])
            ++k;
        if (k == needle.size()) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

std::string lower(std::string_view s) {
    std::string out(s);
    // Changes only A to Z, byte for byte, so the length stays the same and offsets into the
    // original remain valid.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_keyword(std::string_view word) {
    // The copy supplies the terminating null that a string_view does not guarantee.
    return !word.empty() && word.size() < 64 &&
           keyword_code(std::string(word).c_str(), static_cast<int>(word.size())) != 0;
}

std::vector<LineToken> line_tokens(std::string_view line) {
    std::vector<LineToken> out;
    const int n = static_cast<int>(line.size());
    int i = 0;
    while (i < n) {
        char c = line[i];
        // A ';' inside a string never gets here, because the string branch below consumes the
        // whole string at once.
        if (c == ';') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        LineToken t;
        t.begin = i;
        // A minus touching a digit or point starts a number even after an operand: 7-5 becomes the
        // two numbers 7 and -5, with no operator token between them.
        bool number_start = digit(c) || (c == '.' && i + 1 < n && digit(line[i + 1])) ||
                            (c == '-' && i + 1 < n && (digit(line[i + 1]) || line[i + 1] == '.'));
        if (cls(c) == CC_LETTER) {
            t.kind = LineToken::word;
            while (i < n && word_char(line[i])) ++i;
        } else if (number_start) {
            t.kind = LineToken::number;
            // Taking the first character here accepts a leading '-' or '.' and makes line[i - 1]
            // valid in the loop.
            ++i;
            while (i < n) {
                char d = line[i];
                if (digit(d) || d == '.' || cls(d) == CC_LETTER) {
                    ++i;
                } else if ((d == '+' || d == '-') && (line[i - 1] == 'e' || line[i - 1] == 'E') &&
                           line.substr(t.begin, 2) != "0x") {
                    // The sign of an exponent stays in the token, so 1e-3 is one number. In 0x1e-3
                    // the e is a hex digit, so the number ends after 0x1e and -3 follows as the
                    // next one.
                    ++i;
                } else {
                    break;
                }
            }
        } else if (c == '"') {
            t.kind = LineToken::string;
            size_t close = line.find('"', static_cast<size_t>(i) + 1);
            // An unclosed string runs to the end of the line and takes any ';' with it.
            i = close == std::string_view::npos ? n : static_cast<int>(close) + 1;
        } else {
            t.kind = LineToken::punct;
            ++i;
        }
        t.end = i;
        out.push_back(t);
    }
    return out;
}

Outline scan_outline(std::string_view text) {
    Outline outline;
    // An index is used because adding programs can move the vector's elements, which would
    // invalidate a pointer.
    int open = -1;  // index of the program whose END has not come yet
    int last_line = 0;
    size_t last_length = 0;
    for_each_line(text, [&](int line, std::string_view s) {
        last_line = line;
        last_length = s.size();
        // #include "name" (any case), unless a comment has begun before it.
        size_t comment = s.find(';');
        int at = 0;
        // Searches the raw line and not its tokens, resuming after each closing quote, so several
        // includes on one line are found. A missing quote ends the search.
        while ((at = find_ignoring_case(s, "#include", static_cast<size_t>(at))) >= 0) {
            if (comment != std::string_view::npos && comment < static_cast<size_t>(at)) break;
            size_t q1 = s.find('"', static_cast<size_t>(at) + 8);
            size_t q2 = q1 == std::string_view::npos ? q1 : s.find('"', q1 + 1);
            if (q2 == std::string_view::npos) break;
            IncludeInfo inc;
            inc.file = std::string(s.substr(q1 + 1, q2 - q1 - 1));
            inc.line = line;
            // The quotes are left out: for #include "a.h" at the start of a line they stand at 9
            // and 13, and the range is 10 to 13.
            inc.range = {{line, static_cast<int>(q1) + 1}, {line, static_cast<int>(q2)}};
            outline.includes.push_back(inc);
            at = static_cast<int>(q2) + 1;
        }

        std::vector<LineToken> tokens = line_tokens(s);
        for (size_t k = 0; k < tokens.size(); ++k) {
            const LineToken& t = tokens[k];
            if (t.kind != LineToken::word) continue;
            std::string_view written =
                s.substr(static_cast<size_t>(t.begin), static_cast<size_t>(t.end - t.begin));
            std::string word = lower(written);
            // The colon must touch the word; with a space between them the word is not taken as a
            // label.
            bool colon =
                static_cast<size_t>(t.end) < s.size() && s[static_cast<size_t>(t.end)] == ':';
            if (word == "#define" && k == 0) {
                if (k + 1 < tokens.size() && tokens[k + 1].kind == LineToken::word) {
                    const LineToken& nt = tokens[k + 1];
                    DefineInfo d;
                    d.name = lower(s.substr(static_cast<size_t>(nt.begin),
                                            static_cast<size_t>(nt.end - nt.begin)));
                    d.range = {{line, nt.begin}, {line, nt.end}};
                    d.line = line;
                    size_t r = s.find_first_not_of(" \t", static_cast<size_t>(nt.end));
                    if (r != std::string_view::npos) {
                        // The replacement ends at the first blank or ';': "#define SPEED 50 ;
                        // fast" gives the name speed and the replacement 50.
                        size_t e = s.find_first_of(" \t;", r);
                        d.replacement =
                            std::string(s.substr(r, e == std::string_view::npos ? e : e - r));
                    }
                    outline.defines.push_back(d);
                }
                // The rest of a #define line is not scanned, so words in it cannot open or close a
                // program.
                break;
            }
            if (word == "#include") break;
            bool plc = word == "plc_program";
            if (colon && (plc || !is_keyword(word))) {
                ProgramInfo p;
                p.name = word;
                p.written = std::string(written);
                p.plc = plc;
                p.label = {{line, t.begin}, {line, t.end}};
                // A provisional extent over the label and its colon; the end is moved when END
                // comes or when the text runs out with the program still open.
                p.extent = {{line, t.begin}, {line, t.end + 1}};
                outline.programs.push_back(p);
                open = static_cast<int>(outline.programs.size()) - 1;
                continue;
            }
            // END and RET count only while a program is open.
            if (open < 0) continue;
            ProgramInfo& program = outline.programs[static_cast<size_t>(open)];
            if (word == "end" || word == "end_program") {
                program.extent.end = {line, t.end};
                open = -1;
            } else if (word == "ret") {
                program.subroutine = true;
            }
        }
    });
    if (open >= 0)
        outline.programs[static_cast<size_t>(open)].extent.end = {last_line,
                                                                  static_cast<int>(last_length)};
    return outline;
}

std::vector<Range> word_occurrences(std::string_view text, std::string_view name) {
    std::vector<Range> out;
    if (name.empty()) return out;
    for_each_line(text, [&](int line, std::string_view s) {
        // A cheap search first, so that lines without the name are not split into tokens. It also
        // matches inside longer words, comments and strings, which the token test below rules out.
        if (find_ignoring_case(s, name, 0) < 0) return;
        for (const LineToken& t : line_tokens(s)) {
            // Requiring equal length keeps a use of "speed1" from counting as "speed", and makes
            // the substr below cover exactly the token.
            if (t.kind != LineToken::word || t.end - t.begin != static_cast<int>(name.size()))
                continue;
            if (lower(s.substr(static_cast<size_t>(t.begin), name.size())) == name)
                out.push_back({{line, t.begin}, {line, t.end}});
        }
    });
    return out;
}

}  // namespace tavoc::lsp
