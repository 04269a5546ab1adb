#include "lsp/values.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "compile/handlers.h"
#include "compile/statement_loop.h"
#include "compile/statements/motion.h"
#include "core/context.h"
#include "lexer/keywords.h"
#include "lexer/numbers.h"
#include "lexer/tokenizer.h"

namespace tavoc::lsp {

namespace {

// How an argument is taken: a motion quantity of the statements' own, an
// axis mask, or a number used as written.
struct Argument {
    enum Kind { quantity, mask, plain };
    Kind kind = plain;
    MotionQuantity q{};
    const char* what = "";  // "velocity"
    const char* unit = "";  // unit of the value the controller receives
};

const Argument kMask{Argument::mask, {}, "axis mask", ""};
const Argument kPosition{Argument::quantity, kMotionPosition, "position", "counts"};
const Argument kVelocity{Argument::quantity, kMotionVelocity, "velocity",
                         "counts per sample × 65536"};
const Argument kAcceleration{Argument::quantity, kMotionAcceleration, "acceleration",
                             "counts per sample² × 32768"};
const Argument kMoveTime{Argument::quantity, kMotionMoveTime, "time", "samples of 200 µs"};
// The planned move's time and the delay: samples, with the ranges of their
// statements.
const Argument kPlanTime{
    Argument::quantity, {0.0, 2147483647.0, 1.0, VT_TIME29, 2}, "time", "samples of 200 µs"};
const Argument kDelayTime{
    Argument::quantity, {0.0, 65535.0, 1.0, VT_TIME16, 1}, "time", "samples of 200 µs"};
const Argument kVoltage{
    Argument::quantity, {-10.0, 9.9997, 1.0, VT_VOLTAGE, 1}, "voltage", "16-bit converter code"};

// The arguments of a statement: `lead` first, then `group` repeated.
struct Layout {
    std::vector<const Argument*> lead;
    std::vector<const Argument*> group;
};

// The layout of a statement, found through the handler its keyword
// dispatches to; false for statements whose numbers are taken as written.
bool layout_of(int code, Layout& out) {
    Handler h = dispatch_entry(2, code).handler;
    if (h == nullptr) return false;
    if (h == axmove_stmt) {
        out = {{&kMask}, {&kAcceleration, &kPosition, &kVelocity}};
    } else if (h == axmove_t_stmt) {
        out = {{&kMask}, {&kAcceleration, &kPosition, &kMoveTime}};
    } else if (h == linear_stmt) {
        out = {{&kMask},
               {&kPosition, &kVelocity, &kPosition, &kVelocity, &kPlanTime, &kAcceleration}};
    } else if (h == linear_move_stmt) {
        if (code == KW_LINEAR_MOVE_T) {
            out = {{&kMask}, {&kPosition, &kMoveTime}};
        } else {
            out = {{&kMask}, {&kPosition, &kVelocity}};
        }
    } else if (h == circle_stmt) {
        out = {{&kMask}, {&kPosition, &kPosition, &kPosition, &kVelocity, &kPosition, &kPosition}};
    } else if (h == velmode_stmt) {
        out = {{&kMask}, {&kVelocity}};
    } else if (h == override_stmt) {
        out = {{}, {&kVelocity}};
    } else if (h == acc_fraction_stmt) {
        out = {{&kMask}, {&kAcceleration}};
    } else if (h == axis32_stmt || h == en_posbrk_stmt) {
        out = {{&kMask}, {&kPosition}};
    } else if (h == voltage_axis_stmt) {
        out = {{&kMask}, {&kVoltage}};
    } else if (h == delay_stmt) {
        out = {{}, {&kDelayTime}};
    } else {
        return false;
    }
    return true;
}

struct Reader {
    std::unique_ptr<PassContext> ctx = std::make_unique<PassContext>();
    std::string text;
    explicit Reader(std::string_view number) : text(number) {
        text.push_back('\n');
        ctx->compile_input = fmemopen(text.data(), text.size(), "r");
        ctx->lex.input = ctx->compile_input;
        ctx->output_enabled = false;  // a silent pass: errors set the error state only
    }
    ~Reader() { ctx->close_all(); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads the one token of the text; true when it is a number and nothing follows.
    bool number() {
        if (ctx->lex.input == nullptr) return false;
        reset_reader(*ctx);
        next_char(*ctx);
        next_token(*ctx);
        if (ctx->lex.token_code != TK_NUMBER) return false;
        Lexer saved = ctx->lex;
        next_token(*ctx);
        bool alone = ctx->lex.token_code == TK_END;
        ctx->lex = saved;
        return alone;
    }
};

std::string format_number(double v) {
    char buf[64];
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
        snprintf(buf, sizeof buf, "%.0f", v);
    } else {
        snprintf(buf, sizeof buf, "%.10g", v);
    }
    return buf;
}

std::string axes_text(int mask) {
    std::string out;
    int count = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (!(mask & (1 << bit))) continue;
        if (count++) out += ", ";
        out += std::to_string(bit + 1);
    }
    if (count == 0) return "no axis";
    return std::string(count == 1 ? "axis " : "axes ").append(out);
}

}  // namespace

SourceNumber read_source_number(std::string_view text) {
    SourceNumber n;
    if (text.empty() || text.size() > 255) return n;
    Reader r(text);
    if (!r.number()) return n;
    n.ok = true;
    n.value = r.ctx->lex.token_value;
    n.hex = r.ctx->lex.token_is_hex;
    return n;
}

std::string describe_number(std::string_view keyword, int argument, std::string_view text) {
    if (text.empty() || text.size() > 255) return "";
    Reader r(text);
    std::string head = "`";
    head.append(text).append("`");
    if (!r.number()) return head + " is no valid number.";
    Lexer& lx = r.ctx->lex;
    double value = lx.token_value;
    if (lx.token_is_hex) head += " = " + format_number(value);

    int code = 0;
    if (!keyword.empty() && keyword.size() < 32)
        code = keyword_code(std::string(keyword).c_str(), static_cast<int>(keyword.size()));
    Layout layout;
    if (code == 0 || argument < 0 || !layout_of(code, layout))
        return head + ": used as written, " + format_number(value) + ".";

    const Argument* arg = nullptr;
    if (static_cast<size_t>(argument) < layout.lead.size()) {
        arg = layout.lead[static_cast<size_t>(argument)];
    } else if (!layout.group.empty()) {
        size_t k = static_cast<size_t>(argument) - layout.lead.size();
        arg = layout.group[k % layout.group.size()];
    }
    if (arg == nullptr || arg->kind == Argument::plain)
        return head + ": used as written, " + format_number(value) + ".";
    if (arg->kind == Argument::mask)
        return head + " as an axis mask: " + axes_text(static_cast<int>(value)) + ".";

    int out = 0;
    if (!convert_motion_number(*r.ctx, arg->q, &out))
        return head + " as a " + arg->what + " is out of range (error 9).";
    std::string text_out = head + " as a " + arg->what + ": the controller receives **" +
                           std::to_string(out) + "** (" + arg->unit + ")";
    if (lx.token_is_hex && arg->q.decimal_scale != 1.0)
        text_out += "; a hexadecimal number is taken as already scaled";
    return text_out + ".";
}

}  // namespace tavoc::lsp
