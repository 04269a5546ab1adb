// What the checks read of a statement's arguments: where each argument
// stands in the statement's text, the numbers as written, and the values the
// records of the unplanned moves carry.
//
// This is the one place that knows argument layouts; the rest of the checks
// asks it by argument number (0 is the first argument after the opening
// parenthesis).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoc::checks {

// Byte offsets [start, end) of one argument in the statement's text, blanks
// trimmed.
struct Span {
    int start = 0, end = 0;
};

// The arguments of the statement at text[start, end): the pieces between
// the first '(' and its ')' at the top level, split at commas.
std::vector<Span> argument_spans(std::string_view text, int start, int end);
// Only the argument numbered `index` (none when the statement has fewer).
std::optional<Span> argument_span(std::string_view text, int start, int end, int index);

// A number as the statement writes it: decimal, or hexadecimal (a 32-bit
// pattern read as signed, taken as already scaled by the planner).
struct StatementNumber {
    bool ok = false;
    bool hex = false;
    double value = 0;
};
StatementNumber parse_number(std::string_view text);

// The numbers of every argument of the statement text (a value that is no
// plain number is not ok).
std::vector<StatementNumber> statement_numbers(std::string_view text);

// The six values of axis block `k` of a `linear` statement, in controller
// units: P0, V0, P1, V1 (velocity words), T (samples), A (limit x 32768).
struct LinearRequest {
    bool ok = false;
    double p0 = 0, v0 = 0, p1 = 0, v1 = 0, t = 0, a = 0;
};
LinearRequest linear_request(const std::vector<StatementNumber>& numbers, size_t k);
// Argument number of value `value` (0 P0 .. 5 A) of axis block `k`.
inline int linear_argument(size_t k, int value) {
    return 1 + 6 * static_cast<int>(k) + value;
}

// What one axis of an unplanned move (axmove and its relatives,
// linear_move, linear_move_t) asks of the controller, from the record's
// words: literal values only (a variable operand is known at run time).
struct AxisRequest {
    int axis = 0;                         // 1..8
    std::optional<int32_t> target;        // absolute position, counts
    std::optional<int32_t> velocity;      // counts per sample x 65536
    std::optional<int32_t> acceleration;  // counts per sample^2 x 32768
    int target_argument = -1, velocity_argument = -1, acceleration_argument = -1;
};

// The axes of an unplanned move record (words 1.. of an opcode-5 record);
// false for a record that is none.
bool unplanned_move(const int* words, int count, std::vector<AxisRequest>& out);

// The axes a motion record of opcode 5 names in its mask (word 2), for the
// moves whose mask is known to select the moving axes; 0 when the record
// is no such move.
unsigned motion_axes(const int* words, int count);

// Whether a statement keyword writes the user variables it names (the
// console inputs) rather than reading them.
inline bool writes_named_variables(int keyword) {
    return keyword == 368 /* cinput */ || keyword == 375 /* cinputkey */ ||
           keyword == 378 /* input */;
}
inline constexpr int kResetVarsKeyword = 311;

}  // namespace tavoc::checks
