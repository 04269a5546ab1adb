#include "fmt/layout.h"

#include <algorithm>
#include <set>

#include "core/context.h"
#include "fmt/line_tokens.h"
#include "lexer/keywords.h"

namespace tavoc::fmt {

namespace {

// The compile passes read line pieces of 255 characters; the turbo pass
// reads the prepared lines in pieces of 199. A line whose text (or whose
// code, which is what remains of it once the comment is cut) is longer would
// be cut at another place if blanks were added or taken away.
constexpr size_t kPieceLimit = 255;
constexpr size_t kTurboPieceLimit = 199;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

char lower_char(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `word` (lower case) anywhere in s, whatever the case of s.
// (The words looked for start with '#', which has no case: the search
// jumps from one '#' to the next.)
bool has_word_ignoring_case(std::string_view s, std::string_view word) {
    if (s.size() < word.size()) return false;
    const bool caseless_first =
        lower_char(word[0]) == word[0] && !(word[0] >= 'a' && word[0] <= 'z');
    for (size_t i = 0; i + word.size() <= s.size(); ++i) {
        if (caseless_first && (i = s.find(word[0], i)) == std::string_view::npos) return false;
        if (i + word.size() > s.size()) return false;
        size_t k = 0;
        while (k < word.size() && lower_char(s[i + k]) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// What #define substitution takes to separate the words of a line (the
// blank and the tab among them): a blank added or removed next to one of
// these changes no word of the line.
bool is_define_separator(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '=':
        case '~':
        case '-':
        case '+':
        case '*':
        case '/':
        case '&':
        case '(':
        case ')':
        case '<':
        case '>':
        case ',':
        case '!':
            return true;
        default:
            return false;
    }
}

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '#';
}

// The names a file's #define lines give, lower case, as the definition
// stage reads them (the name is the word after "#define", up to a blank,
// '-', '+', '(', ')', ',' or tab).
struct DefinedNames {
    std::set<std::string, std::less<>> names;
    bool any_with_bar = false;  // a name holding '|' or '^'

    void add_line(std::string_view line) {
        std::string low(line);
        for (char& c : low) c = lower_char(c);
        size_t at = low.find("#define");
        if (at == std::string::npos) return;
        auto sep = [](char c) {
            return c == ' ' || c == '-' || c == '+' || c == '(' || c == ')' || c == ',' ||
                   c == '\t';
        };
        size_t p = at + 7;
        while (p < low.size() && sep(low[p])) ++p;
        size_t e = p;
        while (e < low.size() && !sep(low[e]) && low[e] != ';') ++e;
        if (e == p) return;
        std::string name = low.substr(p, e - p);
        if (name.find_first_of("|^") != std::string::npos) any_with_bar = true;
        names.insert(std::move(name));
    }
};

enum class Kind {
    keyword,
    unknown_word,
    label,
    number,
    string,
    comma,
    lparen,
    rparen,
    op,
    colon,
    odd
};

enum class Statement { assignment, condition, command, other };

struct Piece {
    size_t begin = 0;  // into the code
    size_t end = 0;
    Kind kind = Kind::odd;
    int code = 0;
    bool space_before = false;  // the source has white space before it
    bool binary = false;        // an operator between two operands
    bool unary = false;         // an operator before its operand
    char op = 0;                // first character of an operator
    bool bar_safe = false;      // '|' or '^' whose blanks may change
};

// Words of the keyword tables: control flow from 19, everything else above
// the punctuation codes.
bool is_keyword_code(int code) {
    return (code >= KW_AND && code <= KW_WAIT_UNTIL_RTC) ||
           (code > TK_TILDE && code != KW_LABEL_DEF && code != KW_LABEL_REF);
}

bool is_value_keyword(int code) {
    // The states, registers and variables, and pi.
    return (code >= KW_FIRST_STATE && code <= KW_VAR128) || code == KW_PI;
}

bool ends_operand(const Piece& p) {
    switch (p.kind) {
        case Kind::number:
        case Kind::string:
        case Kind::rparen:
        case Kind::unknown_word:
            return true;
        case Kind::keyword:
            return is_value_keyword(p.code);
        default:
            return false;
    }
}

Kind kind_of(const LineToken& t, std::string_view code) {
    char first = code[static_cast<size_t>(t.begin)];
    switch (t.code) {
        case TK_NUMBER:
            return Kind::number;
        case TK_STRING:
            return Kind::string;
        case TK_COMMA:
            return Kind::comma;
        case TK_LPAREN:
            return Kind::lparen;
        case TK_RPAREN:
            return Kind::rparen;
        case TK_MINUS:
        case TK_PLUS:
        case TK_ASSIGN:
        case TK_SLASH:
        case TK_GREATER:
        case TK_LESS:
        case TK_EQUAL:
        case TK_GREATER_EQ:
        case TK_LESS_EQ:
        case TK_NOT_EQUAL:
        case TK_AMPERSAND:
        case TK_BAR:
        case TK_TILDE:
            return Kind::op;
        case KW_LABEL_DEF:
            return Kind::label;
        case TK_ERROR:
            break;
        default:
            return is_keyword_code(t.code) ? Kind::keyword : Kind::odd;
    }
    // The error state: an unknown word (a defined name, a macro call), the
    // operators that the assignment reads from the characters ('*', '^' and
    // a minus before a blank), the colon of `plc_program:`, or something the
    // layout leaves alone.
    size_t len = static_cast<size_t>(t.end - t.begin);
    if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_' ||
        first == '#')
        return Kind::unknown_word;
    if (len == 1 && (first == '*' || first == '^' || first == '-')) return Kind::op;
    if (len == 1 && first == ':') return Kind::colon;
    return Kind::odd;
}

// Operators that take one blank on each side, by statement.
bool spaced_operator(const Piece& p, Statement s) {
    if (p.kind != Kind::op || !p.binary) return false;
    if (s == Statement::assignment)
        return std::string_view("=+-*/&|^").find(p.op) != std::string_view::npos;
    if (s == Statement::condition)
        return std::string_view("=<>!&|").find(p.op) != std::string_view::npos;
    return false;
}

class LineLayout {
  public:
    explicit LineLayout(const DefinedNames& names) : names_(names) {}

    // Lays out `code` (trimmed, no comment) after the indentation already in
    // `out`. False when the line is to be kept as written.
    bool code(std::string_view code, const std::vector<LineToken>& tokens, Statement s,
              std::string& out) {
        out_ = &out;
        code_ = code;
        pieces_.clear();
        for (size_t i = 0; i < tokens.size(); ++i) {
            const LineToken& t = tokens[i];
            Piece p;
            p.begin = static_cast<size_t>(t.begin);
            p.end = static_cast<size_t>(t.end);
            p.code = t.code;
            p.kind = kind_of(t, code);
            if (p.kind == Kind::odd && code[p.begin] == '"') return false;  // unterminated string
            p.space_before = p.begin > 0 && is_blank(code[p.begin - 1]);
            if (p.kind == Kind::op) p.op = code[p.begin];
            const Piece* prev = pieces_.empty() ? nullptr : &pieces_.back();
            bool after_operand = prev && ends_operand(*prev);
            if (p.kind == Kind::op) {
                p.binary = after_operand;
                p.unary = !after_operand && (p.op == '-' || p.op == '+' || p.op == '~');
            }
            // "var2 -5" in an assignment: the operator is read from the
            // characters, so the minus glued to the number is the minus of
            // the operation.
            if (s == Statement::assignment && p.kind == Kind::number && code[p.begin] == '-' &&
                after_operand && p.end > p.begin + 1) {
                Piece minus = p;
                minus.kind = Kind::op;
                minus.op = '-';
                minus.binary = true;
                minus.end = p.begin + 1;
                pieces_.push_back(minus);
                p.begin += 1;
                p.space_before = false;
            }
            pieces_.push_back(p);
        }
        for (size_t i = 0; i < pieces_.size(); ++i)
            if (is_bar(pieces_[i]))
                pieces_[i].bar_safe = i > 0 && i + 1 < pieces_.size() && bar_safe(pieces_[i - 1]) &&
                                      bar_safe(pieces_[i + 1]);
        for (size_t i = 0; i < pieces_.size(); ++i) {
            const Piece& p = pieces_[i];
            if (i > 0 && blank_between(pieces_[i - 1], p, s)) out_->push_back(' ');
            append(p);
        }
        return true;
    }

  private:
    void append(const Piece& p) {
        std::string_view text = code_.substr(p.begin, p.end - p.begin);
        if (p.kind == Kind::keyword) {
            for (char c : text) out_->push_back(lower_char(c));
        } else {
            out_->append(text);
        }
    }

    static bool is_bar(const Piece& p) {
        return p.kind == Kind::op && (p.op == '|' || p.op == '^');
    }

    char last_char(const Piece& p) const { return code_[p.end - 1]; }
    char first_char(const Piece& p) const { return code_[p.begin]; }

    // `words_stay`: the words of #define substitution are known to stay.
    bool may_insert(const Piece& a, const Piece& b, bool words_stay) const {
        if (a.kind == Kind::odd || b.kind == Kind::odd) return false;
        if (a.kind == Kind::colon || b.kind == Kind::colon) return false;
        // A blank after the minus sign makes it an invalid expression.
        if (a.kind == Kind::op && a.op == '-' && !a.binary) return false;
        return words_stay || is_define_separator(last_char(a)) ||
               is_define_separator(first_char(b));
    }

    bool may_remove(const Piece& a, const Piece& b, bool words_stay) const {
        if (a.kind == Kind::odd || b.kind == Kind::odd) return false;
        if (b.kind == Kind::colon) return false;              // a label
        if (a.kind == Kind::op && a.op == '-') return false;  // "- 5" is no "-5"
        char l = last_char(a), f = first_char(b);
        if (is_word_char(l) && is_word_char(f)) return false;
        if (a.kind == Kind::number && (f == '.' || f == '+' || f == '-')) return false;
        if ((l == '<' || l == '>' || l == '=' || l == '!') && (f == '=' || f == '<' || f == '>'))
            return false;
        return words_stay || (l != ' ' && is_define_separator(l)) ||
               (f != ' ' && is_define_separator(f));
    }

    // '|' and '^' end no word for #define substitution: a blank next to one
    // splits or joins words, which only stays harmless next to a number or a
    // keyword that no definition of the file renames.
    bool bar_safe(const Piece& other) const {
        if (names_.any_with_bar) return false;
        switch (other.kind) {
            case Kind::lparen:
            case Kind::rparen:
                return true;
            case Kind::number:
            case Kind::keyword: {
                std::string low(code_.substr(other.begin, other.end - other.begin));
                for (char& c : low) c = lower_char(c);
                return names_.names.find(low) == names_.names.end();
            }
            default:
                return false;
        }
    }

    enum class Want { none, one, keep };

    Want wanted(const Piece& a, const Piece& b, Statement s) const {
        if (a.kind == Kind::comma) return Want::one;
        if (b.kind == Kind::comma) return Want::none;
        if (a.kind == Kind::lparen) return Want::none;
        if (b.kind == Kind::rparen) return Want::none;
        if (b.kind == Kind::lparen) {
            if (a.kind == Kind::keyword &&
                (a.code == KW_IF || a.code == KW_WHILE || a.code == KW_WAIT_UNTIL ||
                 a.code == KW_AND || a.code == KW_OR))
                return Want::one;
            if (a.kind == Kind::keyword || a.kind == Kind::unknown_word) return Want::none;
        }
        if (s == Statement::assignment || s == Statement::condition) {
            if (spaced_operator(a, s) || spaced_operator(b, s)) return Want::one;
            if (a.kind == Kind::op && a.unary) return Want::none;
        }
        if (s == Statement::condition &&
            ((a.kind == Kind::keyword && (a.code == KW_AND || a.code == KW_OR)) ||
             (b.kind == Kind::keyword && (b.code == KW_AND || b.code == KW_OR))))
            return Want::one;
        return Want::keep;
    }

    bool blank_between(const Piece& a, const Piece& b, Statement s) const {
        const bool had = b.space_before;
        Want w = wanted(a, b, s);
        if (w == Want::keep || (w == Want::one) == had) return had;
        bool bar = is_bar(a) || is_bar(b);
        if (bar && !(is_bar(a) ? a.bar_safe : b.bar_safe)) return had;
        if (w == Want::one) return may_insert(a, b, bar);
        return !may_remove(a, b, bar);
    }

    const DefinedNames& names_;
    std::string* out_ = nullptr;
    std::string_view code_;
    std::vector<Piece> pieces_;
};

Statement statement_of(const LineToken& t) {
    if ((t.code >= KW_VAR1 && t.code <= KW_VAR128) || t.code == KW_TABLE_P || t.code == KW_TABLE_V)
        return Statement::assignment;
    if (t.code == KW_IF || t.code == KW_WHILE || t.code == KW_WAIT_UNTIL)
        return Statement::condition;
    if (is_keyword_code(t.code)) return Statement::command;
    return Statement::other;
}

// A line is kept as written when it holds a byte that the compiler's text
// reading treats specially: NUL (where the listing's echo of the line ends),
// a carriage return that ends no line, DEL and the other control characters.
// (A byte above 127 outside a string is a token of its own, next to which no
// blank changes.)
bool has_special_bytes(std::string_view content) {
    for (char ch : content) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == 0 || c == '\r' || c == 127 || (c < 0x20 && c != '\t')) return true;
    }
    return false;
}

struct Line {
    enum Type { exact, blank, comment_only, code_line };
    Type type = exact;
    std::string code;          // laid out with its indentation, no comment
    std::string_view comment;  // from ';', trailing blanks removed
};

}  // namespace

Layout lay_out(std::string_view source, const FormatOptions& options) {
    Layout layout;
    // The lines with their line ends as the compiler reads them: a line
    // ends after a line feed, and a carriage return just before it belongs
    // to the line end.
    for (size_t p = 0; p < source.size();) {
        size_t nl = source.find('\n', p);
        LaidLine l;
        l.begin = p;
        if (nl == std::string_view::npos) {
            l.length = source.size() - p;
            p = source.size();
        } else {
            l.length = nl - p;
            l.ending = 1;
            if (l.length > 0 && source[nl - 1] == '\r') {
                --l.length;
                l.ending = 2;
            }
            p = nl + 1;
        }
        layout.lines.push_back(l);
    }

    DefinedNames names;
    for (const LaidLine& l : layout.lines) {
        std::string_view content = source.substr(l.begin, l.length);
        if (has_word_ignoring_case(content, "#define")) names.add_line(content);
    }

    const int indent = std::clamp(options.indent, 0, 16);
    LineTokenizer tokenizer;
    LineLayout lay(names);
    std::vector<LineToken> tokens;
    std::vector<Line> lines(layout.lines.size());
    bool in_program = false;
    int depth = 0;
    int parens = 0;
    Statement continued = Statement::other;

    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const LaidLine& l = layout.lines[i];
        std::string_view content = source.substr(l.begin, l.length);
        Line& line = lines[i];
        size_t semi = content.find(';');
        size_t code_end = semi == std::string_view::npos ? content.size() : semi;
        const bool hash = content.find('#') != std::string_view::npos;
        if (hash && (has_word_ignoring_case(content, "#include") ||
                     has_word_ignoring_case(content, "#define") ||
                     has_word_ignoring_case(content, "#start_macro") ||
                     has_word_ignoring_case(content, "#end_macro")))
            continue;  // exact
        // Kept as written too, but still read for the blocks it opens.
        const bool exact = content.size() > kPieceLimit || code_end > kTurboPieceLimit ||
                           has_special_bytes(content);
        std::string_view code = content.substr(0, code_end);
        size_t cb = 0, ce = code.size();
        while (cb < ce && is_blank(code[cb])) ++cb;
        while (ce > cb && is_blank(code[ce - 1])) --ce;
        code = code.substr(cb, ce - cb);
        std::string_view comment;
        if (semi != std::string_view::npos) {
            comment = content.substr(semi);
            size_t e = comment.size();
            while (e > 0 && is_blank(comment[e - 1])) --e;
            comment = comment.substr(0, e);
        }
        if (code.empty()) {
            if (comment.empty() && !has_special_bytes(content)) {
                line.type = Line::blank;
                continue;
            }
            if (exact) continue;
            line.type = Line::comment_only;
            line.code.assign(
                static_cast<size_t>(indent) * static_cast<size_t>((in_program ? 1 : 0) + depth),
                ' ');
            line.comment = comment;
            continue;
        }
        tokenizer.tokens(code, tokens);
        if (tokens.empty()) continue;
        // Where the line stands: labels and `end` at column 0, the rest by
        // the blocks it is in; a line that goes on with open parentheses one
        // deeper.
        size_t first = 0;
        int level;
        bool label =
            tokens[0].code == KW_LABEL_DEF ||
            (tokens[0].code == KW_PLC_PROGRAM && tokens.size() > 1 &&
             tokens[1].begin == tokens[0].end && code[static_cast<size_t>(tokens[1].begin)] == ':');
        const int head = tokens[0].code;
        Statement s;
        if (label) {
            level = 0;
            in_program = true;
            depth = 0;
            parens = 0;
            first = tokens[0].code == KW_PLC_PROGRAM ? 2 : 1;
            s = first < tokens.size() ? statement_of(tokens[first]) : Statement::other;
        } else if (head == KW_END || head == KW_END_PROGRAM) {
            level = 0;
            in_program = false;
            depth = 0;
            parens = 0;
            s = Statement::command;
        } else if (parens > 0) {
            level = (in_program ? 1 : 0) + depth + 1;
            s = continued;
        } else {
            int d = depth;
            if (head == KW_ELSE || head == KW_ENDIF || head == KW_WEND) d = std::max(0, d - 1);
            level = (in_program ? 1 : 0) + d;
            s = statement_of(tokens[0]);
        }
        if (parens == 0) continued = s;
        for (const LineToken& t : tokens) {
            if (t.code == KW_IF || t.code == KW_WHILE) ++depth;
            if ((t.code == KW_ENDIF || t.code == KW_WEND) && depth > 0) --depth;
            if (t.code == TK_LPAREN) ++parens;
            if (t.code == TK_RPAREN && parens > 0) --parens;
        }
        // An unclosed parenthesis does not make the rest of the program a
        // continuation: block lines and labels start afresh.
        if (head == KW_ELSE || head == KW_ENDIF || head == KW_WEND || label) parens = 0;
        if (exact) continue;
        line.code.assign(static_cast<size_t>(indent) * static_cast<size_t>(level), ' ');
        if (!lay.code(code, tokens, s, line.code)) {
            // An unterminated string: the statement ends with its line.
            parens = 0;
            continue;
        }
        if (line.code.size() > kTurboPieceLimit) continue;
        line.type = Line::code_line;
        line.comment = comment;
    }

    // Trailing comments of consecutive lines start in one column.
    for (size_t i = 0; i < lines.size();) {
        if (lines[i].type != Line::code_line || lines[i].comment.empty()) {
            ++i;
            continue;
        }
        size_t j = i;
        size_t column = 0;
        while (j < lines.size() && lines[j].type == Line::code_line && !lines[j].comment.empty()) {
            column = std::max(column, lines[j].code.size() + 1);
            ++j;
        }
        for (size_t k = i; k < j; ++k) {
            std::string& c = lines[k].code;
            size_t at = column;
            if (at + lines[k].comment.size() > kPieceLimit) at = c.size() + 1;
            c.resize(at, ' ');
            c.append(lines[k].comment);
            if (c.size() > kPieceLimit) lines[k].type = Line::exact;
        }
        i = j;
    }

    // Blank lines: at most one in a row, none before the first line and
    // after the last one.
    size_t last = lines.size();
    while (last > 0 && lines[last - 1].type == Line::blank) --last;
    bool after_blank = true;
    const size_t from = static_cast<size_t>(std::max(0, options.first_line));
    const size_t to =
        options.last_line < 0 ? lines.size() : static_cast<size_t>(options.last_line) + 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        LaidLine& l = layout.lines[i];
        Line& line = lines[i];
        const bool in_range = i >= from && i < to;
        std::string_view content = source.substr(l.begin, l.length);
        if (line.type == Line::blank) {
            bool drop = after_blank || i >= last;
            after_blank = true;
            if (in_range && (drop || !content.empty())) {
                l.changed = true;
                l.dropped = drop;
            }
            continue;
        }
        after_blank = false;
        if (!in_range || line.type == Line::exact) continue;
        std::string text = std::move(line.code);
        if (line.type == Line::comment_only) text.append(line.comment);
        if (text != content) {
            l.changed = true;
            l.text = std::move(text);
        }
    }
    return layout;
}

std::string assemble(std::string_view source, const Layout& layout, const std::vector<char>& take) {
    std::string out;
    out.reserve(source.size() + source.size() / 8);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const LaidLine& l = layout.lines[i];
        if (l.changed && i < take.size() && take[i]) {
            if (l.dropped) continue;
            out.append(l.text);
            out.append(source.substr(l.begin + l.length, l.ending));
        } else {
            out.append(source.substr(l.begin, l.length + l.ending));
        }
    }
    return out;
}

}  // namespace tavoc::fmt
