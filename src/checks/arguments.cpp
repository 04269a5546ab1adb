#include "checks/arguments.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <span>

#include "checks/profile.h"
#include "lang/statements.h"

namespace tavoc::checks {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

Span trimmed(std::string_view text, int a, int b) {
    while (a < b && blank(text[static_cast<size_t>(a)])) ++a;
    while (b > a && blank(text[static_cast<size_t>(b - 1)])) --b;
    return {a, b};
}

int32_t pair_at(const int* w, int k) {
    return static_cast<int32_t>((static_cast<uint32_t>(w[k]) & 0xFFFF) |
                                (static_cast<uint32_t>(w[k + 1]) & 0xFFFF) << 16);
}

}  // namespace

namespace {

// Calls `fn` with the span of every argument in turn until it returns
// false.
template <typename Fn>
void split_arguments(std::string_view text, int start, int end, Fn fn) {
    const int n = static_cast<int>(text.size());
    if (end > n) end = n;
    if (start < 0) start = 0;
    int open = -1;
    for (int i = start; i < end; ++i)
        if (text[static_cast<size_t>(i)] == '(') {
            open = i;
            break;
        }
    if (open < 0) return;
    int depth = 0;
    int from = open + 1;
    for (int i = open + 1; i < end; ++i) {
        const char c = text[static_cast<size_t>(i)];
        if (c == '"') {  // a console string: commas inside are text
            for (++i; i < end && text[static_cast<size_t>(i)] != '"';) ++i;
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (c == ')' || (c == ',' && depth == 0)) {
            if (!fn(trimmed(text, from, i)) || c == ')') return;
            from = i + 1;
        }
    }
    fn(trimmed(text, from, end));
}

}  // namespace

std::vector<Span> argument_spans(std::string_view text, int start, int end) {
    std::vector<Span> out;
    split_arguments(text, start, end, [&](Span s) {
        out.push_back(s);
        return true;
    });
    return out;
}

std::optional<Span> argument_span(std::string_view text, int start, int end, int index) {
    std::optional<Span> found;
    int k = 0;
    split_arguments(text, start, end, [&](Span s) {
        if (k++ < index) return true;
        found = s;
        return false;
    });
    return found;
}

StatementNumber parse_number(std::string_view text) {
    StatementNumber n;
    std::string_view t = text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    if (t.empty()) return n;
    const size_t x = t.find_first_of("xX");
    if (x != std::string::npos) {
        // Hexadecimal: digits before the x count as a decimal prefix, the
        // value is a 32-bit pattern read as signed.
        bool neg = t[0] == '-';
        double v = 0;
        for (size_t i = neg ? 1 : 0; i < x; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(t[i]))) return n;
            v = v * 10 + (t[i] - '0');
        }
        if (x + 1 >= t.size()) return n;
        for (size_t i = x + 1; i < t.size(); ++i) {
            int d = std::isdigit(static_cast<unsigned char>(t[i]))
                        ? t[i] - '0'
                        : (std::isxdigit(static_cast<unsigned char>(t[i]))
                               ? std::tolower(static_cast<unsigned char>(t[i])) - 'a' + 10
                               : -1);
            if (d < 0) return n;
            v = v * 16 + d;
        }
        if (v >= 2147483648.0 && v <= 4294967295.0) v -= 4294967296.0;
        n.value = neg ? -v : v;
        n.ok = n.hex = true;
        return n;
    }
    // strtod wants a terminated text: the number's own copy, on the stack
    // for any number a statement holds.
    char room[64];
    std::string longer;
    const char* c = room;
    if (t.size() < sizeof room) {
        std::copy(t.begin(), t.end(), room);
        room[t.size()] = '\0';
    } else {
        longer.assign(t);
        c = longer.c_str();
    }
    char* end = nullptr;
    errno = 0;
    n.value = std::strtod(c, &end);
    n.ok = end == c + t.size() && errno == 0 && std::isfinite(n.value);
    return n;
}

std::vector<StatementNumber> statement_numbers(std::string_view text) {
    std::vector<StatementNumber> out;
    for (const Span& s : argument_spans(text, 0, static_cast<int>(text.size())))
        out.push_back(parse_number(
            text.substr(static_cast<size_t>(s.start), static_cast<size_t>(s.end - s.start))));
    return out;
}

LinearRequest linear_request(const std::vector<StatementNumber>& nums, size_t k) {
    LinearRequest r;
    const size_t base = 1 + 6 * k;
    if (nums.size() < base + 6) return r;
    for (size_t i = base; i < base + 6; ++i)
        if (!nums[i].ok) return r;
    auto scaled = [&](size_t i, double factor) {
        return nums[i].hex ? nums[i].value : nums[i].value * factor;
    };
    r.p0 = nums[base].value;
    r.v0 = scaled(base + 1, 65536.0);
    r.p1 = nums[base + 2].value;
    r.v1 = scaled(base + 3, 65536.0);
    r.t = nums[base + 4].value;
    r.a = scaled(base + 5, 32768.0);
    r.ok = true;
    return r;
}

namespace {

using lang::Quantity;

bool holds(std::span<const lang::Arg> args, Quantity a, Quantity b = Quantity::zero) {
    for (const lang::Arg& x : args)
        if (x.quantity == a || (b != Quantity::zero && x.quantity == b)) return true;
    return false;
}

// A record that moves the axes its mask selects: it names the axes and
// where (a position) at what speed or in what time. The planned moves
// (linear) hold both in their planned blocks, circle in its lead, the axis
// moves in their group per axis.
bool moves_axes(const lang::Layout& l) {
    auto has = [&](Quantity a, Quantity b = Quantity::zero) {
        return holds(l.lead, a, b) || holds(l.group, a, b);
    };
    return has(Quantity::axis_mask) && has(Quantity::position, Quantity::relative_position) &&
           has(Quantity::velocity, Quantity::time);
}

// The layouts of the controller command records by command code, from the
// statement table; null for a code no statement writes.
const lang::Layout* command_layout(int code) {
    constexpr int kCodes = 256;
    static const std::array<const lang::Layout*, kCodes> layouts = [] {
        std::array<const lang::Layout*, kCodes> t{};
        for (const lang::RecordForm& f : lang::record_forms())
            if (f.opcode == lang::kCommandOpcode && f.command >= 0 && f.command < kCodes &&
                f.layout && !t[static_cast<size_t>(f.command)])
                t[static_cast<size_t>(f.command)] = f.layout;
        return t;
    }();
    return code >= 0 && code < kCodes ? layouts[static_cast<size_t>(code)] : nullptr;
}

// The layout of an unplanned move: the axes' values as written, per axis.
const lang::Layout* unplanned_layout(int code) {
    const lang::Layout* l = command_layout(code);
    if (!l || !l->written_group.empty() || l->group.empty() || !moves_axes(*l)) return nullptr;
    return l;
}

}  // namespace

bool unplanned_move(const int* w, int count, std::vector<AxisRequest>& out) {
    out.clear();
    if (count < 3) return false;
    const lang::Layout* l = unplanned_layout(w[0] & 0xFFFF);
    if (!l) return false;
    const int mask = w[1] & 0xFFFF;
    const unsigned flags = static_cast<unsigned>(w[2]) & 0xFFFF;
    const int mask_bits = l->repeat == lang::Repeat::axes8 ? 8 : 4;
    // The written arguments before the axes' values (the mask).
    int lead = 0;
    for (const lang::Arg& a : l->lead) lead += a.written;
    int at = static_cast<int>(l->lead.size());  // index into w of the next value
    int value = 0;
    for (int bit = 0; bit < mask_bits; ++bit) {
        if (!(mask & (1 << bit))) continue;
        AxisRequest a;
        a.axis = bit + 1;
        for (const lang::Arg& arg : l->group) {
            // A variable takes one word, a number as many as it is encoded in.
            const bool variable = value < 16 && (flags & (1u << value));
            const bool one_word = variable || arg.encoding != lang::Encoding::pair;
            if (at + (one_word ? 1 : 2) > count) return !out.empty();
            const int argument = lead + value;
            if (!variable) {
                const int32_t v = one_word ? (w[at] & 0xFFFF) : pair_at(w, at);
                switch (arg.quantity) {
                    case Quantity::acceleration:
                        a.acceleration = v;
                        a.acceleration_argument = argument;
                        break;
                    case Quantity::position:
                        a.target = v;
                        a.target_argument = argument;
                        break;
                    case Quantity::velocity:
                        a.velocity = v;
                        a.velocity_argument = argument;
                        break;
                    default:
                        break;
                }
            }
            at += one_word ? 1 : 2;
            ++value;
        }
        out.push_back(a);
    }
    return true;
}

unsigned motion_axes(const int* w, int count) {
    if (count < 2) return 0;
    const lang::Layout* l = command_layout(w[0] & 0xFFFF);
    return l && moves_axes(*l) ? static_cast<unsigned>(w[1]) & 0xFF : 0;
}

}  // namespace tavoc::checks
