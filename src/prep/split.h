// Expression splitting: compound arithmetic on the right of an assignment is
// rewritten into two-operand steps through the temporaries var121..var128,
// because every arithmetic instruction of the controller takes at most two
// operands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavoc {

// Operators of one source line that make it a candidate for splitting
// (0 for lines that are no assignment or that hold a condition).
int count_operators(std::string_view line);

enum class SplitResult {
    Split,     // `lines` compute the line
    TooLarge,  // more than eight temporaries or more than 50 lines needed
    // Text stands in front of a sign, a function or "~" (var2 sin(var3)),
    // which no step can hold: the line is left as written, for the
    // compiler to report.
    DropsText,
};

// Splits one compacted line (no blanks) into the lines that compute it, in
// order.
SplitResult split_line(std::string_view compact, std::vector<std::string>& lines);

// True when a table element's index holds an operator (table_p(var2+1)):
// such a line is left as written, for the compiler to report.
bool table_index_has_expression(std::string_view compact);

}  // namespace tavoc
