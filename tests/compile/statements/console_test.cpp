// Console statements: values, coordinates, strings and variables.
#include <gtest/gtest.h>

#include "support/text_input.h"

namespace tavoc::test {
namespace {

void expect_cases(const std::vector<StatementCase>& cases) {
    expect_statements(cases);
}

// A leading word flags which values are variables: bit 0 for the first, bit 1 for the second. A
// variable then takes one word, its index counted from zero, so var5 gives 4. A constant takes a
// low and a high word, except the second coordinate, which fits one word because it stops at 9999.
// cinput(70000, var3) thus gives flag 2, then 4464 and 1 for 70000, then index 2.
TEST(Console, ValueLists) {
    expect_cases({
        {"print(var5)", 90, {1, 4}, {}},
        {"print(-2)", 90, {0, 0xFFFE, 0xFFFF}, {}},
        {"input(var1)", 91, {1, 0}, {}},
        {"cprint(100, 20)", 70, {0, 100, 0, 20}, {}},
        {"cprint(var1, var2)", 70, {3, 0, 1}, {}},
        {"cinput(70000, var3)", 71, {2, 70000 & 0xFFFF, 1, 2}, {}},
        {"cprint(1, 9999)", 70, {0, 1, 0, 9999}, {}},
        {"cprint(1, 9999.5)", 0, {}, {9}},
        {"cprint(1, 10000)", 0, {}, {9}},
        {"cprint(1, -1)", 0, {}, {9}},
        {"cprint(1)", 0, {}, {27}},
        {"cprint(1, 2, 3)", 0, {}, {28}},
        {"input()", 0, {}, {29}},
        {"print(\"a\")", 0, {}, {29}},
        {"print(1 2)", 0, {}, {30}},
        {"print(1", 0, {}, {30}},
    });
}

// A string is stored as its length followed by one word per character. Coordinates in front of it
// are cut to their low byte instead of being range checked: 260 gives 4 and -1 gives 255.
TEST(Console, Strings) {
    expect_cases({
        {"cprintstr(\"ab\")", 82, {2, 97, 98}, {}},
        {"cprintstr(\"\")", 82, {0}, {}},
        {"prints(\"ok\")", 89, {2, 111, 107}, {}},
        // Bytes above 127 go out sign-extended.
        {"prints(\"\xE9\x80\x7F\")", 89, {3, 0xFFE9, 0xFF80, 0x7F}, {}},
        {"cprintstrxy(3, var2, \"hi\")", 81, {2, 3, 1, 2, 104, 105}, {}},
        {"cprintstrxy(260, 1, \"x\")", 81, {0, 4, 1, 1, 120}, {}},
        {"cprintstrxy(-1, 2, \"\")", 81, {0, 255, 2, 0}, {}},
        {"cprintstr(5)", 0, {}, {1}},
        {"cprintstr(\"ab)", 0, {}, {1, 1}},  // unterminated: tokenizer and statement
        {"cprintstr(\"ab\"", 0, {}, {11}},
        {"cprintstrxy(1, 2, 3)", 0, {}, {1}},
        {"cprintstrxy(1 2, \"a\")", 0, {}, {30}},
        {"cprintstrxy(\"a\", 2, \"a\")", 0, {}, {29}},
    });
}

TEST(Console, StringLengthLimitsOfOneRecord) {
    auto str = [](const char* kw, const char* prefix, int n) {
        return std::string(kw) + "(" + prefix + "\"" + std::string(static_cast<size_t>(n), 'a') +
               "\")";
    };
    StatementResult r = run_statement(str("cprintstr", "", 98));
    EXPECT_EQ(r.opcode, 82);
    ASSERT_EQ(r.words.size(), 99u);
    EXPECT_EQ(r.words[0], 98);
    EXPECT_EQ(r.words[98], 'a');
    r = run_statement(str("cprintstrxy", "1, 2, ", 95));
    EXPECT_EQ(r.opcode, 81);
    // Flag word, two coordinates and length take 4 words, which leaves 95 of the 99 for
    // characters.
    EXPECT_EQ(r.words.size(), 99u);
    // One character more, or a string longer than a line piece, is refused.
    for (const std::string& src :
         {str("cprintstr", "", 99), str("prints", "", 300), str("cprintstrxy", "1, 2, ", 96),
          str("cprintstrxy", "1, 2, ", 300)}) {
        // The four sources differ in length, so the size alone names the failing one without
        // printing hundreds of characters.
        SCOPED_TRACE(src.size());
        r = run_statement(src);
        EXPECT_EQ(r.opcode, 0);
        EXPECT_EQ(r.errors, std::vector<int>{28});
    }
}

// The flag word covers only operands that may be either constant or variable. The last operand of
// cprintvarxy and that of cinputkey must be a variable, so its bare index is stored without a flag
// bit.
TEST(Console, PositionsCommandsCharactersAndKeys) {
    expect_cases({
        {"cprintvarxy(1, 2, var3)", 83, {0, 1, 2, 2}, {}},
        {"cprintvarxy(var1, var2, var3)", 83, {3, 0, 1, 2}, {}},
        {"cprintvarxy(1, 2, 7)", 0, {}, {40}},
        {"cprintvarxy(1, 2, \"a\")", 0, {}, {29}},
        {"cprintcursor(var1, 300)", 84, {1, 0, 44}, {}},
        {"cprintcursor(1, 2, 3)", 0, {}, {11}},
        {"cprintcommand(0x1FF)", 85, {255}, {}},
        {"cprintcommand(var1)", 0, {}, {5}},
        {"cprintchar(65)", 86, {0, 65}, {}},
        {"cprintchar(var2)", 86, {1, 1}, {}},
        {"cprintchar(\"a\")", 0, {}, {29}},
        {"cinputkey(var128)", 87, {127}, {}},
        {"cinputkey(7)", 0, {}, {40}},
        {"cinputkey(on)", 0, {}, {29}},
    });
}

}  // namespace
}  // namespace tavoc::test
