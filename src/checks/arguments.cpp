#include "checks/arguments.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "checks/profile.h"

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

// The unplanned moves by command code: how many values an axis takes and
// what they are.
struct MoveLayout {
    int code;
    bool axmove;    // acceleration, position, velocity or time (else position, velocity or time)
    bool absolute;  // the position is a target (else a distance or unknown)
    bool velocity;  // the last value is a velocity (else a time)
    int mask_bits;  // bits of the mask that select axes
};

constexpr MoveLayout kMoves[] = {
    {96, true, true, true, 4},     // axmove
    {117, true, false, true, 4},   // rel_axmove_s
    {130, true, true, true, 4},    // axmove_s
    {137, true, false, true, 4},   // segment
    {174, true, false, true, 4},   // relmove, rel_axmove_slave
    {183, true, false, true, 4},   // rel_axmove
    {120, true, false, false, 4},  // rel_axmove_t
    {143, true, true, false, 4},   // axmove_t
    {185, false, true, true, 8},   // linear_move
    {187, false, true, false, 8},  // linear_move_t
};

const MoveLayout* move_layout(int code) {
    for (const MoveLayout& m : kMoves)
        if (m.code == code) return &m;
    return nullptr;
}

}  // namespace

bool unplanned_move(const int* w, int count, std::vector<AxisRequest>& out) {
    out.clear();
    if (count < 3) return false;
    const MoveLayout* m = move_layout(w[0] & 0xFFFF);
    if (!m) return false;
    const int mask = w[1] & 0xFFFF;
    const unsigned flags = static_cast<unsigned>(w[2]) & 0xFFFF;
    const int per_axis = m->axmove ? 3 : 2;
    int at = 3;  // index into w of the next value
    int value = 0;
    for (int bit = 0; bit < m->mask_bits; ++bit) {
        if (!(mask & (1 << bit))) continue;
        AxisRequest a;
        a.axis = bit + 1;
        for (int j = 0; j < per_axis; ++j, ++value) {
            const bool variable = value < 16 && (flags & (1u << value));
            // An axmove acceleration is one word; positions, velocities
            // and times two; a variable one.
            const bool one_word = variable || (m->axmove && j == 0);
            if (at + (one_word ? 1 : 2) > count) return !out.empty();
            const int argument = 1 + value;
            const int role = m->axmove ? j : j + 1;  // 0 acceleration, 1 position, 2 speed
            if (!variable) {
                const int32_t v = one_word ? (w[at] & 0xFFFF) : pair_at(w, at);
                if (role == 0) {
                    a.acceleration = v;
                    a.acceleration_argument = argument;
                } else if (role == 1 && m->absolute) {
                    a.target = v;
                    a.target_argument = argument;
                } else if (role == 2 && m->velocity) {
                    a.velocity = v;
                    a.velocity_argument = argument;
                }
            }
            at += one_word ? 1 : 2;
        }
        out.push_back(a);
    }
    return true;
}

unsigned motion_axes(const int* w, int count) {
    if (count < 2) return 0;
    const int code = w[0] & 0xFFFF;
    if (code == kLinearCommand || code == 184 /* circle */ || move_layout(code))
        return static_cast<unsigned>(w[1]) & 0xFF;
    return 0;
}

}  // namespace tavoc::checks
