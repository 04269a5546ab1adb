/*
 * Compiles one statement at a time and compares the record code, its words and the reported error
 * numbers with expected values. TextInput holds the statement, and statement() must run before the
 * record is read back through ctx().cur and words(), or the error numbers through errors(). The
 * second test sets the mode and the instruction counter in the context before that call.
 */
#include <gtest/gtest.h>

#include "support/text_input.h"

namespace tavoc::test {
namespace {

struct Case {
    const char* text;
    int hllcode;  // 0: refused
    // For delay the first word tells a constant (0) from a variable (1), and var5 is stored as 4,
    // counted from zero. Some arguments are cut down instead of refused: int_host(300) gives 300 -
    // 256 = 44, timer_reset(17) gives 17 - 16 = 1, and pslew_reset(-1) gives 15.
    std::vector<int> words;
    std::vector<int> errors;
};

TEST(Timing, StatementsCompileOrReport) {
    const Case cases[] = {
        {"delay(100)", 25, {0, 100}, {}},
        {"delay(65535)", 25, {0, 65535}, {}},
        {"delay(12.7)", 25, {0, 12}, {}},
        {"delay(var5)", 25, {1, 4}, {}},
        {"delay(65536)", 0, {}, {9}},
        {"delay(-1)", 0, {}, {9}},
        {"delay(pos1)", 0, {}, {1}},
        {"delay(5", 0, {}, {11}},
        {"delay 5)", 0, {}, {10}},
        {"delay", 0, {}, {4}},
        {"int_host(300)", 26, {44}, {}},
        {"int_host(2.9)", 26, {2}, {}},
        {"int_host(var1)", 0, {}, {31}},
        {"timer_reset(17)", 48, {1}, {}},
        {"pslew_reset(-1)", 103, {15}, {}},
        {"sine_on(17)", 37, {1}, {}},
        {"sine_off(2)", 38, {2}, {}},
        {"table_on(3)", 39, {3}, {}},
        {"table_off(4, 5)", 0, {}, {11}},
        {"wait_until_rtc()", 27, {}, {}},
        {"wait_until_rtc(1)", 0, {}, {11}},
        {"int_reg_all_clr()", 36, {}, {}},
        {"stop_all_m_program()", 33, {}, {}},
        {"int_reg_clr(5, 7, -2147483647)", 41, {5, 7, -2147483647}, {}},
        {"int_reg_clr(255, 1, 2, 3, 4, 5, 6, 7, 8)", 41, {255, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
        {"int_reg_clr(255, 1, 2, 3, 4, 5, 6, 7, 8, 9)", 0, {}, {28}},
        {"int_reg_clr(5, 1)", 0, {}, {27}},
        {"int_reg_clr(5, 1, 2, 3)", 0, {}, {28}},
        {"int_reg_clr(5)", 0, {}, {27}},
        {"int_reg_clr(256, 1)", 0, {}, {9}},
        {"int_reg_clr(var1, 1)", 0, {}, {36}},
        {"int_reg_clr(1, var1)", 0, {}, {29}},
        {"int_reg_clr(1 1)", 0, {}, {30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextInput h(c.text, true);
        h.statement();
        EXPECT_EQ(h.ctx().cur.hllcode, c.hllcode);
        // A refused statement is checked by its code 0 and its errors alone; what its words hold
        // is left open.
        if (c.hllcode) {
            EXPECT_EQ(h.words(), c.words);
        }
        EXPECT_EQ(h.errors(), c.errors);
    }
}

// Word 2 of a condition record is the register group in turbo mode only.
TEST(Timing, WaitUntilCarriesTheTurboInputInTurboMode) {
    for (bool turbo : {false, true}) {
        TextInput h("wait_until((pos1 > 0) or (inp1_reg & 4))", true);
        h.ctx().turbo_mode = turbo;
        h.ctx().instruction_counter = 7;
        h.statement();
        ASSERT_EQ(h.ctx().cur.hllcode, 34);
        std::vector<int> w = h.words();
        // Stops here on a short record, since the indexing below would run past its end. w counts
        // from zero, so w[1] is the word 2 named above.
        ASSERT_EQ(w.size(), 4u + 10u);
        EXPECT_EQ(w[1], turbo ? 5 : 0);
        EXPECT_EQ(w[2], 8);
        EXPECT_EQ(w[3], 2);
        EXPECT_EQ(h.ctx().turbo_input, turbo ? 5 : 0);
    }
}

}  // namespace
}  // namespace tavoc::test
