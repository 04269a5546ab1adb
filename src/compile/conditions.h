// Conditions of if, while and wait_until.
#pragma once

#include "driver/context.h"

namespace tavoc {

inline constexpr int kMaxConditionWords = 95;

struct Condition {
    int words[kMaxConditionWords] = {};
    int word_count = 0;
    int comparisons = 0;
};

// Reads "(" condition ")"; false after an error (token state 18).
bool read_condition(CompileContext& ctx, Condition& cond);

}  // namespace tavoc
