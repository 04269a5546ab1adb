/*
 * Builds a unified diff in one forward walk over two texts, without searching for a longest common
 * subsequence. The texts are split into lines, the walk turns them into keep, remove and add
 * operations, and each run of changes is reordered so that removals come first. Running line
 * counts over that order then give the hunk headers their positions.
 */
#include "fmt/diff.h"

#include <algorithm>
#include <vector>

namespace tavoc::fmt {

namespace {

// The views point into the caller's text, which must outlive them.
struct Lines {
    std::vector<std::string_view> text;  // without the line feed
    bool last_has_newline = true;
};

// "a\nb" gives two lines and clears the flag; "a\n" gives one line and leaves it set; an empty
// text gives no lines.
Lines split(std::string_view s) {
    Lines l;
    size_t p = 0;
    while (p < s.size()) {
        size_t nl = s.find('\n', p);
        if (nl == std::string_view::npos) {
            l.text.push_back(s.substr(p));
            l.last_has_newline = false;
            break;
        }
        l.text.push_back(s.substr(p, nl - p));
        p = nl + 1;
    }
    return l;
}

bool blank(std::string_view s) {
    return s.find_first_not_of(" \t\r") == std::string_view::npos;
}

struct Op {
    char kind;  // ' ', '-', '+'
    // Counts lines of `before` for ' ' and '-', and of `after` for '+'.
    size_t index;
};

}  // namespace

std::string unified_diff(std::string_view before, std::string_view after, std::string_view name) {
    if (before == after) return "";
    Lines a = split(before), b = split(after);
    std::vector<Op> ops;
    size_t i = 0, j = 0;
    while (i < a.text.size() || j < b.text.size()) {
        // Where both lines are the last of their texts, a line feed on only one side makes them
        // differ: "x" against "x\n" becomes a removal and an addition.
        if (i < a.text.size() && j < b.text.size() && a.text[i] == b.text[j] &&
            (i + 1 < a.text.size() || j + 1 < b.text.size() ||
             a.last_has_newline == b.last_has_newline)) {
            ops.push_back({' ', i++});
            ++j;
        } else if (i < a.text.size() &&
                   (j >= b.text.size() || (blank(a.text[i]) && !blank(b.text[j])))) {
            // Only `before` advances, so the line of `after` is compared with the next one: "",
            // "x" against "x" drops the blank and then keeps "x".
            ops.push_back({'-', i++});
        } else if (i >= a.text.size()) {
            ops.push_back({'+', j++});
        } else {
            ops.push_back({'-', i++});
            ops.push_back({'+', j++});
        }
    }
    // Replaced lines print their removals before their additions.
    std::vector<Op> ordered;
    for (size_t k = 0; k < ops.size();) {
        if (ops[k].kind == ' ') {
            ordered.push_back(ops[k++]);
            continue;
        }
        // A run of - + - + comes out as - - + +, each side still in its own order.
        size_t e = k;
        while (e < ops.size() && ops[e].kind != ' ') ++e;
        for (size_t m = k; m < e; ++m)
            if (ops[m].kind == '-') ordered.push_back(ops[m]);
        for (size_t m = k; m < e; ++m)
            if (ops[m].kind == '+') ordered.push_back(ops[m]);
        k = e;
    }

    std::string out = "--- " + std::string(name) + "\n+++ " + std::string(name) + "\n";
    constexpr size_t kContext = 3;
    // Lines of each side before each operation.
    std::vector<size_t> a_before(ordered.size() + 1, 0), b_before(ordered.size() + 1, 0);
    for (size_t q = 0; q < ordered.size(); ++q) {
        a_before[q + 1] = a_before[q] + (ordered[q].kind != '+' ? 1 : 0);
        b_before[q + 1] = b_before[q] + (ordered[q].kind != '-' ? 1 : 0);
    }
    size_t k = 0;
    while (k < ordered.size()) {
        while (k < ordered.size() && ordered[k].kind == ' ') ++k;
        if (k == ordered.size()) break;
        size_t start = k >= kContext ? k - kContext : 0;
        // The hunk runs to the last change followed by more than twice the
        // context of unchanged lines.
        size_t end = k;
        size_t m = k;
        while (m < ordered.size()) {
            if (ordered[m].kind != ' ') {
                end = m + 1;
                ++m;
                continue;
            }
            size_t run = m;
            while (run < ordered.size() && ordered[run].kind == ' ') ++run;
            // Six unchanged lines between two changes stay in one hunk, as three lines of context
            // from each side would meet; seven split it and leave one line unprinted.
            if (run == ordered.size() || run - m > 2 * kContext) break;
            m = run;
        }
        size_t stop = std::min(ordered.size(), end + kContext);
        const size_t a_count = a_before[stop] - a_before[start];
        const size_t b_count = b_before[stop] - b_before[start];
        // An empty side is numbered by the line before it.
        const size_t a_from = a_before[start] + (a_count > 0 ? 1 : 0);
        const size_t b_from = b_before[start] + (b_count > 0 ? 1 : 0);
        // Removing the only line of a text gives "@@ -1,1 +0,0 @@".
        out += "@@ -" + std::to_string(a_from) + "," + std::to_string(a_count) + " +" +
               std::to_string(b_from) + "," + std::to_string(b_count) + " @@\n";
        for (size_t q = start; q < stop; ++q) {
            const Op& op = ordered[q];
            const Lines& side = op.kind == '+' ? b : a;
            const size_t index = op.index;
            out.push_back(op.kind);
            out.append(side.text[index]);
            out.push_back('\n');
            if (index + 1 == side.text.size() && !side.last_has_newline)
                out.append("\\ No newline at end of file\n");
        }
        // The next change lies at least seven lines past `end`, so its context starts after `stop`
        // and hunks cannot overlap.
        k = stop;
    }
    return out;
}

}  // namespace tavoc::fmt
