// Expression splitting. Each assignment line with two or more operators is
// read as an expression tree: the operator that binds loosest (lowest score:
// five per level of parentheses plus the operator's own rank) splits the text
// into a left and a right operand, and the operands are handled the same way
// until only plain operands remain. One line per operator is then written,
// innermost first, each storing its result in the lowest free temporary.
#include "prep/split.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/textio.h"
#include "core/origins.h"
#include "core/stop.h"
#include "prep/pieces.h"
#include "prep/prep.h"
#include "prep/text.h"

namespace tavoc {

namespace {

constexpr CharSet kOperators("*/+-&~");
constexpr int kTemporaries = 8;
constexpr size_t kMaxLines = 50;

enum class OpKind { Assign, Additive, Complement, Multiplicative, Sign, Function };

struct SplitPoint {
    OpKind kind = OpKind::Assign;
    size_t pos = 0;
    size_t len = 1;  // characters of the operator or function name
    int score = 0;
    bool unary() const { return kind == OpKind::Sign || kind == OpKind::Function; }
};

bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The sign of a decimal exponent (the '-' of 1e-3, 2.5E+4) belongs to the
// number, not to the expression.
bool is_exponent_sign(std::string_view s, size_t i) {
    if (i < 2 || i + 1 >= s.size() || (s[i - 1] != 'e' && s[i - 1] != 'E') || !is_digit(s[i + 1]))
        return false;
    size_t j = i - 1;
    bool digits = false;
    while (j > 0 && (is_digit(s[j - 1]) || s[j - 1] == '.')) {
        digits = digits || is_digit(s[j - 1]);
        --j;
    }
    return digits && (j == 0 || !is_word_char(s[j - 1]));
}

// Byte loop rather than a library compare: the names are a few letters.
bool starts_at(std::string_view s, size_t i, std::string_view word) {
    if (s.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (s[i + k] != word[k]) return false;
    return true;
}

// Calls visit(name) for every function name that starts at s[i] (abs,
// arctan, cos, frac, int, sign, sin, sqrt, tan, in that order), looking only
// at the names with that first letter.
template <typename Visit>
void functions_at(std::string_view s, size_t i, Visit visit) {
    auto test = [&](std::string_view f) {
        if (starts_at(s, i, f)) visit(f);
    };
    switch (s[i]) {
        case 'a':
            test("abs");
            test("arctan");
            break;
        case 'c':
            test("cos");
            break;
        case 'f':
            test("frac");
            break;
        case 'i':
            test("int");
            break;
        case 's':
            test("sign");
            test("sin");
            test("sqrt");
            break;
        case 't':
            test("tan");
            break;
        default:
            break;
    }
}

// Every operator and function name of the text, with its score.
template <typename Visit>
void for_each_candidate(std::string_view s, Visit visit) {
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '(') {
            ++depth;
            continue;
        }
        if (c == ')') {
            --depth;
            continue;
        }
        int base = 5 * depth;
        functions_at(s, i, [&](std::string_view f) {
            visit(SplitPoint{OpKind::Function, i, f.size(), base + 4});
        });
        if (c == '=') {
            visit(SplitPoint{OpKind::Assign, i, 1, base});
        } else if (c == '*' || c == '/') {
            visit(SplitPoint{OpKind::Multiplicative, i, 1, base + 2});
        } else if (c == '&') {
            visit(SplitPoint{OpKind::Additive, i, 1, base + 1});
        } else if (c == '~') {
            visit(SplitPoint{OpKind::Complement, i, 1, base + 1});
        } else if ((c == '+' || c == '-') && !is_exponent_sign(s, i)) {
            bool sign = i == 0 || kOperators.has(s[i - 1]) || s[i - 1] == '=' || s[i - 1] == '(';
            if (sign)
                visit(SplitPoint{OpKind::Sign, i, 1, base + 3});
            else
                visit(SplitPoint{OpKind::Additive, i, 1, base + 1});
        }
    }
}

bool has_candidate(std::string_view s) {
    bool found = false;
    for_each_candidate(s, [&](const SplitPoint&) { found = true; });
    return found;
}

// The loosest-binding operator. Among equal scores two-operand "+", "-",
// "&", "*" and "/" take the rightmost, so that chains group from the left
// (a - b - c is (a - b) - c); prefix forms take the leftmost, so that
// "arctan" is not split at its "tan", "--a" keeps both signs and "~" is only
// chosen when no two-operand operator of its rank is left (a & ~b is
// a & (~b), ~a + b is (~a) + b); "=" takes the leftmost, so that a chained
// assignment stores right to left.
SplitPoint find_split(std::string_view s) {
    SplitPoint best;
    bool have = false;
    auto better = [](const SplitPoint& c, const SplitPoint& b) {
        if (c.score != b.score) return c.score < b.score;
        bool c_binary = c.kind == OpKind::Additive || c.kind == OpKind::Multiplicative;
        bool b_binary = b.kind == OpKind::Additive || b.kind == OpKind::Multiplicative;
        if (c_binary != b_binary) return c_binary;  // only "~" ties with "+", "-", "&"
        return c_binary;                            // later position: rightmost wins
    };
    for_each_candidate(s, [&](const SplitPoint& c) {
        if (!have || better(c, best)) best = c;
        have = true;
    });
    return best;
}

enum class LeafKind { Plain, Table, Temporary };

struct Operand {
    std::string text;
    bool leaf = true;
    LeafKind kind = LeafKind::Plain;
};

// A leaf loses its parentheses; a table element gets the ones around its
// index back.
Operand classify(std::string_view s) {
    Operand op;
    if (has_candidate(s)) {
        op.leaf = false;
        op.text = s;
        return op;
    }
    for (char c : s)
        if (c != '(' && c != ')') op.text += c;
    size_t t = op.text.find("table_");
    if (t != std::string::npos) {
        size_t head = std::min(op.text.size(), t + 7);
        op.text = op.text.substr(0, head) + "(" + op.text.substr(head) + ")";
        op.kind = LeafKind::Table;
    }
    return op;
}

struct TooLarge {};
// A sign, a function or "~" with operand text in front of it ("var2 sin(var3)"):
// the step it becomes would lose that text.
struct DropsText {};

// Text in front of a prefix form other than parentheses.
bool has_text_before(std::string_view s, size_t pos) {
    for (size_t i = 0; i < pos; ++i)
        if (s[i] != '(' && s[i] != ')') return true;
    return false;
}

class Splitter {
  public:
    explicit Splitter(std::vector<std::string>& lines) : lines_(lines) {}

    Operand expand(std::string_view text) {
        SplitPoint sp = find_split(text);
        Operand left, right;
        // "~" writes only its right operand (N = ~R), like the prefix forms.
        if ((sp.unary() || sp.kind == OpKind::Complement) && has_text_before(text, sp.pos))
            throw DropsText{};
        if (sp.unary()) {
            right = classify(text.substr(sp.pos + sp.len));
        } else {
            left = classify(text.substr(0, sp.pos));
            right = classify(text.substr(sp.pos + 1));
            if (!left.leaf) left = expand(left.text);
        }
        if (!right.leaf) right = expand(right.text);
        return generate(text, sp, left, right);
    }

  private:
    int take() {
        for (int k = 0; k < kTemporaries; ++k) {
            if (!taken_[k]) {
                taken_[k] = true;
                return k;
            }
        }
        throw TooLarge{};
    }
    static std::string temp_name(int k) { return "var" + std::to_string(121 + k); }
    void release(const Operand& op) {
        if (op.kind != LeafKind::Temporary) return;
        int k = std::stoi(op.text.substr(3)) - 121;
        if (k >= 0 && k < kTemporaries) taken_[k] = false;
    }
    void add_line(std::string line) {
        if (lines_.size() >= kMaxLines) throw TooLarge{};
        lines_.push_back(std::move(line));
    }
    // A table element as an operand is loaded into a temporary first.
    Operand load(const Operand& element) {
        int t = take();
        add_line(temp_name(t) + " = " + element.text);
        return Operand{temp_name(t), true, LeafKind::Temporary};
    }

    Operand generate(std::string_view text, const SplitPoint& sp, Operand left, Operand right) {
        if (lines_.size() >= kMaxLines) throw TooLarge{};
        int n = take();
        if (sp.kind == OpKind::Assign) taken_[n] = false;
        if (right.kind == LeafKind::Table) right = load(right);
        bool store_element = false;
        if (!sp.unary() && left.kind == LeafKind::Table) {
            if (sp.kind == OpKind::Assign)
                store_element = true;
            else
                left = load(left);
        }
        std::string name = temp_name(n);
        Operand value{name, true, LeafKind::Temporary};
        switch (sp.kind) {
            case OpKind::Function:
                add_line(name + " = " + std::string(text.substr(sp.pos, sp.len)) + "(" +
                         right.text + ")");
                break;
            case OpKind::Multiplicative:
            case OpKind::Additive:
                add_line(name + " = " + left.text + " " + text[sp.pos] + " " + right.text);
                break;
            case OpKind::Complement:
                add_line(name + " = ~" + right.text);
                break;
            case OpKind::Sign:
                add_line(name + " = " + text[sp.pos] + right.text);
                break;
            case OpKind::Assign:
                add_line(left.text + " = " + right.text);
                value = left;
                // A stored table element is loaded back for a chained assignment.
                if (store_element) value = load(left);
                break;
        }
        release(right);
        if (!sp.unary()) release(left);
        return value;
    }

    std::vector<std::string>& lines_;
    bool taken_[kTemporaries] = {};
};

}  // namespace

int count_operators(std::string_view line) {
    if (line.find('=') == std::string_view::npos) return 0;
    // One walk over the line counts its operators, table elements and
    // function names (a name inside a longer one, like the "tan" of
    // "arctan", counts as well) and finds the conditions that exclude it.
    size_t n = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (kOperators.has(c)) {
            if ((c == '+' || c == '-') && is_exponent_sign(line, i)) continue;
            ++n;
            continue;
        }
        if (c == 'i' && starts_at(line, i, "if")) return 0;
        if (c == 'w' && (starts_at(line, i, "while") || starts_at(line, i, "wait"))) return 0;
        if (c == 't' && starts_at(line, i, "table_")) ++n;
        functions_at(line, i, [&](std::string_view) { ++n; });
    }
    return static_cast<int>(n);
}

bool table_index_has_expression(std::string_view s) {
    for (size_t t = s.find("table_"); t != std::string_view::npos; t = s.find("table_", t + 1)) {
        if (t + 7 >= s.size() || (s[t + 6] != 'p' && s[t + 6] != 'v') || s[t + 7] != '(') continue;
        size_t end = t + 8;
        for (int depth = 1; end < s.size(); ++end) {
            if (s[end] == '(') ++depth;
            if (s[end] == ')' && --depth == 0) break;
        }
        if (has_candidate(s.substr(t + 8, end - (t + 8)))) return true;
    }
    return false;
}

SplitResult split_line(std::string_view compact, std::vector<std::string>& lines) {
    lines.clear();
    try {
        Splitter(lines).expand(compact);
    } catch (const TooLarge&) {
        return SplitResult::TooLarge;
    } catch (const DropsText&) {
        lines.clear();
        return SplitResult::DropsText;
    }
    return SplitResult::Split;
}

namespace {

// One line of the prepared text: copied, or replaced by the steps of its
// expression, each with the line's indentation. Every generated line
// belongs to the line it computes.
class ExpressionSplitter {
  public:
    explicit ExpressionSplitter(CompileContext& ctx) : ctx_(ctx) {}

    void line(std::string_view line, const Origin& origin, TextSink& out) {
        out.set_origin(origin);
        if (count_operators(line) < 2) {
            out.write(line);
            return;
        }
        compact_.clear();
        for (char c : line)
            if (c != ' ' && c != '\t' && c != '\n') compact_ += c;
        // Lines the steps could not express keep their text, for the
        // compiler to report.
        if (table_index_has_expression(compact_)) {
            out.write(line);
            return;
        }
        SplitResult result = split_line(compact_, generated_);
        if (result == SplitResult::DropsText) {
            out.write(line);
            return;
        }
        if (result == SplitResult::TooLarge) {
            log_printf(ctx_, "\n ERROR: Expression to large: \n");
            log_text(ctx_, line);
            log_printf(ctx_, "\n\n");
            stop_on_file_error(ctx_);
        }
        std::string_view indent(line);
        indent = indent.substr(0, std::min(indent.size(), indent.find_first_not_of(" \t")));
        for (const std::string& g : generated_) {
            out.write(indent);
            out.write(g);
            out.write("\n");
        }
    }

  private:
    CompileContext& ctx_;
    std::string compact_;
    std::vector<std::string> generated_;
};

class SplitStage : public PieceStage {
  public:
    SplitStage(CompileContext& ctx, TextSink& out) : splitter_(ctx), out_(out) {}
    void piece(std::string_view text, const Origin& origin) override {
        splitter_.line(text, origin, out_);
    }
    void end() override { out_.finish(); }

  private:
    ExpressionSplitter splitter_;
    TextSink& out_;
};

}  // namespace

std::unique_ptr<PieceStage> split_stage(CompileContext& ctx, TextSink& out) {
    return std::make_unique<SplitStage>(ctx, out);
}

void split_expressions(CompileContext& ctx) {
    // The macro stage leaves its intermediate file for inspection; it then
    // stays, holding this stage's result.
    bool keep_intermediate = ctx.fs->kind(ctx.intermediate_name) != FileKind::missing;
    StageStreams streams(ctx);
    open_stage_files(ctx, streams);
    OriginReader in(ctx.temp, ctx.origin_map);
    OriginWriter out(ctx.aux, begin_origin_map(ctx));
    ExpressionSplitter splitter(ctx);
    std::string line;
    while (in.read(line)) splitter.line(line, in.origin(), out);
    out.finish();
    close_slot(ctx.temp);
    close_slot(ctx.aux);
    copy_intermediate_back(ctx, keep_intermediate);
}

}  // namespace tavoc
