#include "compile/conditions.h"

#include <gtest/gtest.h>

#include "compile/cfloat.h"
#include "support/text_input.h"

namespace tavoc::test {
namespace {

// A comparison block against a literal: code, index, the float's words.
std::vector<int> literal(int code, int index, double value) {
    ControllerFloat f = encode_constant(value);
    return {code, index, f.low, f.middle, f.exponent};
}

std::vector<int> cat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Good {
    const char* text;
    std::vector<int> words;
    int comparisons;
    int turbo_input;  // -1: left untouched
};

TEST(Condition, CompilesComparisonsToTheirBlocks) {
    const Good cases[] = {
        {"(pos1 > 1000)", cat({literal(9, 0, 1000), {0}}), 1, -1},
        {"(var1 <= var2)", {118, 0, 1, 0}, 1, -1},
        // A state variable on the right is swapped to the left.
        {"(var3 < pos2)", {93, 1, 2, 0}, 1, -1},
        {"(var1 >= cvel3)", {16 + 4 + 84, 2, 0, 0}, 1, -1},
        {"(inp1_reg & 4)", {0, 4, 4, 0}, 1, 5},
        {"(~inp3_reg & 1)", {1, 6, 1, 0}, 1, 0},
        {"(ferrh_reg & 0xffff)", {0, 15, 65535, 0}, 1, 7},
        {"(pos1 & 0)", {149, 0, 0, 0}, 1, -1},
        {"(~var2 | 5)", {173, 1, 5, 0}, 1, -1},
        {"(cvel1 == 16777216)", cat({literal(18, 0, 16777216), {0}}), 1, -1},
        {"(cvel4 != -16777216)", cat({literal(21, 3, -16777216), {0}}), 1, -1},
        {"(timer3 => 2.5)", cat({literal(75, 3, 2.5), {0}}), 1, -1},
        {"(adc6 =< pi)", cat({literal(62, 5, 3.141592653589793), {0}}), 1, -1},
        // pi as a bit mask is the mask 3.
        {"(camcount2 | pi)", {79 + 1 + 140, 1, 3, 0}, 1, -1},
        {"(~var1 & pi)", {172, 0, 3, 0}, 1, -1},
        // Conjunctions, in source order, after each later comparison.
        {"((pos1 > 0) or (err2 != var4) and (index_reg & 2))",
         cat({literal(9, 0, 0), {0}, {23 + 5 + 84, 1, 3, 1}, {0, 0, 2, 0}}), 3, 10},
        {"( ( probe_pos4 < -7 ) )", cat({literal(52, 3, -7), {0}}), 1, -1},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.text);
        TextInput h(c.text, true);
        h.ctx().turbo_input = -1;
        Condition cond;
        ASSERT_TRUE(read_condition(h.ctx(), cond));
        EXPECT_EQ(std::vector<int>(cond.words, cond.words + cond.word_count), c.words);
        EXPECT_EQ(cond.comparisons, c.comparisons);
        EXPECT_EQ(h.ctx().turbo_input, c.turbo_input);
        EXPECT_EQ(h.errors(), std::vector<int>{});
    }
}

struct Bad {
    const char* text;
    std::vector<int> errors;
};

TEST(Condition, RejectsMalformedConditions) {
    const Bad cases[] = {
        {"pos1 > 0", {10}},
        {"", {4}},
        {"(pos1 > 0 and pos2 > 0)", {10}},
        {"(pos1 = 5)", {12}},
        {"(5 < pos1)", {16}},
        {"(inp1_reg & 0)", {9}},
        {"(inp1_reg & 65536)", {9}},
        {"(inp1_reg | 4)", {16}},
        {"(inp1_reg & var1)", {41}},
        {"(cvel1 > 16777217)", {9}},
        {"(pos1 & 65536)", {9}},
        {"(pos1 & -1)", {9}},
        {"(~var1 > 3)", {12}},
        {"(~pos1 & 3)", {12}},
        {"(pos1 > pos2)", {29}},
        {"(pos1 > )", {29}},
        {"(pos1 >", {29}},
        {"((pos1 > 0)", {12}},
        {"((pos1 > 0) , 3)", {12}},
        {"((pos1 > 0) and (pos2 > 0]", {16, 11}},
        {"(pos1 ! 3)", {16, 12}},
        {"(pos1 > 0 xor)", {16, 12}},
        {"(bogus > 0)", {16, 16}},
        // A bit test needs a literal mask: against a variable its code
        // would be that of ">" or "<" against a variable.
        {"(var1 & var2)", {41}},
        {"(pos1 | var2)", {41}},
        {"(~var1 & var2)", {41}},
        {"(var1 | pos1)", {41}},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        TextInput h(c.text, true);
        Condition cond;
        EXPECT_FALSE(read_condition(h.ctx(), cond));
        EXPECT_EQ(h.ctx().lex.token_code, TK_ERROR);
        EXPECT_EQ(h.errors(), c.errors);
    }
}

TEST(Condition, LaterComparisonWithoutParenthesisStopsAtTheConjunction) {
    // Error 10 stands at the conjunction, the token just read; the next
    // token (here a second conjunction, or a word no table knows) is never
    // read, so it neither moves the caret nor adds an error of its own.
    struct Case {
        const char* line;
        int caret;  // column the caret stands under
    };
    const Case cases[] = {
        {"wait_until(pos1 > 0 and and (pos2 > 0))", 22},
        {"wait_until(pos1 > 0 and bogus > 0)", 22},
        {"if (pos1 > 0 and pos2 > 0)", 15},
        {"if (pos1 > 0 or\tpos2 > 0)", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TextInput h(std::string(c.line) + "\n", true);
        h.statement();
        EXPECT_EQ(h.log(), "     " + std::string(c.line) + "\n" +
                               std::string(static_cast<size_t>(4 + c.caret), ' ') +
                               "^\n ***ERROR: Syntax Error: missing ( .\n\n"
                               "----------------------------------\n\n");
        EXPECT_EQ(h.ctx().cur.hllcode, 0);
    }
}

std::string long_condition(const char* comparison, int count) {
    std::string s = "(";
    for (int i = 0; i < count; ++i) s += std::string(i ? " or " : "") + "(" + comparison + ")";
    return s + ")";
}

TEST(Condition, MustFitTheRecord) {
    struct Case {
        const char* comparison;
        int fits;  // comparisons that still fit the 95 words
    };
    // Six words per literal comparison, four per register test.
    for (const Case& c : {Case{"pos1 > 1", 15}, Case{"inp2_reg & 1", 23}}) {
        SCOPED_TRACE(c.comparison);
        {
            TextInput h(long_condition(c.comparison, c.fits), true);
            Condition cond;
            EXPECT_TRUE(read_condition(h.ctx(), cond));
            EXPECT_EQ(cond.comparisons, c.fits);
        }
        TextInput h(long_condition(c.comparison, c.fits + 1), true);
        Condition cond;
        EXPECT_FALSE(read_condition(h.ctx(), cond));
        EXPECT_EQ(h.errors(), std::vector<int>{28});
    }
}

}  // namespace
}  // namespace tavoc::test
