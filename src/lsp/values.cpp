/*
 * Works out what a number written in a statement becomes for the controller by running the
 * compiler's own lexer and number conversion on the literal. The keyword gives a code, the code a
 * Layout built from the statement table, and the argument's index one Argument of that layout.
 * Reader then reads the text as a token in a PassContext of its own, and convert_motion_number
 * works on that context, so the token must have been read before it is called.
 */
#include "lsp/values.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "compile/statements/motion.h"
#include "core/context.h"
#include "lang/statements.h"
#include "lexer/keywords.h"
#include "lexer/numbers.h"
#include "lexer/tokenizer.h"

namespace tavoc::lsp {

namespace {

// How an argument is taken: a motion quantity (the value types with a unit
// of the number conversion), an axis mask, or a number used as written.
struct Argument {
    // q has a meaning only for quantity; a mask or plain argument leaves it at its zero value, and
    // it must not be converted.
    enum Kind { quantity, mask, plain };
    Kind kind = plain;
    MotionQuantity q{};
    const char* what = "";  // "velocity"
    const char* unit = "";  // unit of the value the controller receives
};

// The argument as the statement table describes it.
Argument argument_of(const lang::Arg& a) {
    // The mask is settled before the switch because it is recognised by its quantity and not by a
    // kind of motion.
    if (a.quantity == lang::Quantity::axis_mask) return {Argument::mask, {}, "axis mask", ""};
    const MotionQuantity q{a.lo, a.hi, a.decimal_scale, a.type,
                           a.encoding == lang::Encoding::pair ? 2 : 1};
    switch (lang::quantity_info(a.quantity).motion) {
        case lang::Motion::position:
            return {Argument::quantity, q, "position", "counts"};
        case lang::Motion::velocity:
            return {Argument::quantity, q, "velocity", "counts per sample × 65536"};
        case lang::Motion::acceleration:
            return {Argument::quantity, q, "acceleration", "counts per sample² × 32768"};
        case lang::Motion::time:
            return {Argument::quantity, q, "time", "samples of 200 µs"};
        case lang::Motion::voltage:
            return {Argument::quantity, q, "voltage", "16-bit converter code"};
        case lang::Motion::ratio:  // gear ratios: the hover takes them as written
        case lang::Motion::none:
            break;
    }
    return {};  // a number used as written
}

// The written arguments of a statement: `lead` first, then `group` repeated.
struct Layout {
    std::vector<Argument> lead;
    std::vector<Argument> group;
};

// The layout of a statement from the statement table; false for statements
// whose numbers all are taken as written (none of their arguments has a unit).
bool layout_of(int code, Layout& out) {
    // Fills out with the arguments a user writes, so that positions in it match positions in the
    // source. out may be filled even when the result is false; callers drop it then.
    const lang::Statement* s = lang::statement(code);
    // The lookup's entry must carry the very code that was asked for, otherwise it describes
    // another statement.
    if (s == nullptr || s->layout == nullptr || s->code != code) return false;
    const lang::Layout& l = *s->layout;
    // A layout with written lists of its own uses them whole. Otherwise the general lists serve,
    // and arguments not marked as written are left out, since counting them would shift the later
    // ones.
    const bool own = !l.written_group.empty() || !l.written_lead.empty();
    bool units = false;
    auto add = [&](std::span<const lang::Arg> args, std::vector<Argument>& to) {
        for (const lang::Arg& a : args) {
            if (!own && !a.written) continue;
            to.push_back(argument_of(a));
            // Only a quantity counts as a unit: a statement whose sole special argument is an axis
            // mask makes layout_of return false, and its numbers are then described as used as
            // written.
            units = units || to.back().kind == Argument::quantity;
        }
    };
    add(own ? l.written_lead : l.lead, out.lead);
    add(own ? l.written_group : l.group, out.group);
    return units;
}

// Runs the compiler's lexer over one literal. The stream from fmemopen reads text in place, so the
// buffer has to stay put and outlive it: text is a member, copying is deleted, and close_all runs
// in the destructor body, before the members go.
struct Reader {
    std::unique_ptr<PassContext> ctx = std::make_unique<PassContext>();
    std::string text;
    explicit Reader(std::string_view number) : text(number) {
        // The newline ends the literal's line for the lexer and keeps the size passed to fmemopen
        // above zero.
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
        // Looking for a second token overwrites the first, so the lexer state is saved and put
        // back; callers read token_value and token_is_hex from it afterwards. "12 34" yields a
        // number but is not alone, so it is refused.
        Lexer saved = ctx->lex;
        next_token(*ctx);
        bool alone = ctx->lex.token_code == TK_END;
        ctx->lex = saved;
        return alone;
    }
};

// Whole values below 1e15 are printed in full, so 1200000 does not turn into an exponent form;
// others get up to ten significant digits, as 2.50 gives "2.5".
std::string format_number(double v) {
    char buf[64];
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
        snprintf(buf, sizeof buf, "%.0f", v);
    } else {
        snprintf(buf, sizeof buf, "%.10g", v);
    }
    return buf;
}

// Bit 0 is axis 1: mask 5 has bits 0 and 2 and gives "axes 1, 3". Bits above 15 are ignored.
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

// ok stays false for empty text, text over 255 bytes and anything but a single number; value and
// hex count only when ok is set.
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

namespace {

// Returns 0 for an empty keyword or one of 32 characters or more, and callers take 0 as no
// statement. The copy is needed because a string_view need not end in a NUL.
int code_of(std::string_view keyword) {
    if (keyword.empty() || keyword.size() >= 32) return 0;
    return keyword_code(std::string(keyword).c_str(), static_cast<int>(keyword.size()));
}

// The group repeats without end: with one lead and two group arguments, argument 4 is 4 - 1 = 3
// places into the group, and 3 % 2 picks its second entry. Without a group, arguments past the
// lead give null.
const Argument* argument_at(const Layout& layout, int argument) {
    if (argument < 0) return nullptr;
    if (static_cast<size_t>(argument) < layout.lead.size())
        return &layout.lead[static_cast<size_t>(argument)];
    if (layout.group.empty()) return nullptr;
    size_t k = static_cast<size_t>(argument) - layout.lead.size();
    return &layout.group[k % layout.group.size()];
}

}  // namespace

// lead and group are cleared only once the layout is known, so a false result leaves the caller's
// vectors as they were.
bool argument_layout(std::string_view keyword, std::vector<ArgumentMeaning>& lead,
                     std::vector<ArgumentMeaning>& group) {
    Layout layout;
    int code = code_of(keyword);
    if (code == 0 || !layout_of(code, layout)) return false;
    lead.clear();
    group.clear();
    for (const Argument& a : layout.lead) lead.push_back({a.what, a.unit});
    for (const Argument& a : layout.group) group.push_back({a.what, a.unit});
    return true;
}

// The cheap refusals come before the Reader is built. unit is set only after the conversion has
// succeeded, so it must not be read after a false result.
bool controller_value(std::string_view keyword, int argument, std::string_view text, int& value,
                      std::string& unit) {
    if (text.empty() || text.size() > 255) return false;
    Layout layout;
    int code = code_of(keyword);
    if (code == 0 || !layout_of(code, layout)) return false;
    const Argument* arg = argument_at(layout, argument);
    if (arg == nullptr || arg->kind != Argument::quantity) return false;
    Reader r(text);
    if (!r.number()) return false;
    if (!convert_motion_number(*r.ctx, arg->q, &value)) return false;
    unit = arg->unit;
    return true;
}

// Goes from the general to the special: no number, no known layout, plain argument, mask, and last
// a converted quantity. Each earlier case returns, so arg is known to be a quantity at the
// conversion.
std::string describe_number(std::string_view keyword, int argument, std::string_view text) {
    if (text.empty() || text.size() > 255) return "";
    Reader r(text);
    std::string head = "`";
    head.append(text).append("`");
    if (!r.number()) return head + " is no valid number.";
    Lexer& lx = r.ctx->lex;
    double value = lx.token_value;
    if (lx.token_is_hex) head += " = " + format_number(value);

    int code = code_of(keyword);
    Layout layout;
    if (code == 0 || argument < 0 || !layout_of(code, layout))
        return head + ": used as written, " + format_number(value) + ".";
    const Argument* arg = argument_at(layout, argument);
    if (arg == nullptr || arg->kind == Argument::plain)
        return head + ": used as written, " + format_number(value) + ".";
    if (arg->kind == Argument::mask)
        return head + " as an axis mask: " + axes_text(static_cast<int>(value)) + ".";

    int out = 0;
    if (!convert_motion_number(*r.ctx, arg->q, &out))
        return head + " as a " + arg->what + " is out of range (error 9).";
    std::string text_out = head + " as a " + arg->what + ": the controller receives **" +
                           std::to_string(out) + "** (" + arg->unit + ")";
    // The note is added only where a decimal scale other than 1 applies, since with a scale of 1
    // hexadecimal and decimal notation do not differ in scaling.
    if (lx.token_is_hex && arg->q.decimal_scale != 1.0)
        text_out += "; a hexadecimal number is taken as already scaled";
    return text_out + ".";
}

}  // namespace tavoc::lsp
