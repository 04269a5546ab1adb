// What the controller receives for a number written in a statement.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace tavoc::lsp
