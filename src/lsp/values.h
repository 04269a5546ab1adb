// What the controller receives for a number written in a statement.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavoc::lsp {

struct SourceNumber {
    bool ok = false;
    double value = 0.0;
    bool hex = false;
};

// Reads a number literal as the compiler's number reader does.
SourceNumber read_source_number(std::string_view text);

// Markdown telling how the number `text` is taken as argument `argument`
// (from 0) of the statement `keyword` (empty: it stands in no statement's
// argument list, e.g. in an assignment or a condition).
std::string describe_number(std::string_view keyword, int argument, std::string_view text);

// What an argument of a statement is: "velocity", with the unit of the
// value the controller receives.
struct ArgumentMeaning {
    std::string what;
    std::string unit;
};

// The arguments of a statement whose numbers are converted: `lead` ones,
// then `group` repeated once per selected axis. False for statements whose
// numbers are taken as written.
bool argument_layout(std::string_view keyword, std::vector<ArgumentMeaning>& lead,
                     std::vector<ArgumentMeaning>& group);

// The value the controller receives for the number `text` as argument
// `argument` (from 0) of `keyword`, and its unit; false when the number is
// taken as written, is no number or is out of range.
bool controller_value(std::string_view keyword, int argument, std::string_view text, int& value,
                      std::string& unit);

}  // namespace tavoc::lsp
