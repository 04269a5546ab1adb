// Conditions of if, while and wait_until.
//
// A condition compiles to a flat list of words that the controller walks at
// run time: for every comparison its block (3 or 5 words) followed by the
// conjunction word that joins it to the comparisons before it (0 = and,
// 1 = or; the first comparison is followed by 0).
#pragma once

#include "compile/pass_context.h"

namespace tavoc {

// The condition words travel in the argument words of the statement's
// record behind its four leading words, so at most 95 of them fit. A
// condition whose next comparison would not fit is refused with error 28
// ("Too Many Arguments") under the last token of that comparison.
inline constexpr int kMaxConditionWords = kMaxArgs - 4;

struct Condition {
    int words[kMaxConditionWords] = {};
    int word_count = 0;
    int comparisons = 0;
};

// Reads "(" condition ")"; false after an error (token state 18). Register
// tests set ctx.turbo_input to the group code of the register read.
bool read_condition(PassContext& ctx, Condition& cond);

}  // namespace tavoc
