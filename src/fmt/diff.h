// The unified diff `tavo fmt --diff` prints.
#pragma once

#include <string>
#include <string_view>

namespace tavoc::fmt {

// A unified diff (three lines of context) from `before` to `after`, the
// texts of a file before and after formatting, or "" when they are equal.
// The formatter keeps every line in its place or drops a blank one, so the
// lines of the two texts pair off in order: a line that differs is replaced,
// and a blank line facing one that is not is removed.
std::string unified_diff(std::string_view before, std::string_view after, std::string_view name);

}  // namespace tavoc::fmt
