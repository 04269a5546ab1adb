/*
 * Drives the number scanner and the value conversion through tables of literals and limits. One
 * half feeds source text to the lexer and compares the returned token code, the stored value and
 * the log. The other half puts a value straight into the lexer state and calls the conversion,
 * which hands back its result but reports rejection by setting the token code there. Both halves
 * meet in that state, so the table loops build a fresh input per case.
 */
#include "lexer/numbers.h"

#include <gtest/gtest.h>

#include "core/diagnostics.h"
#include "support/text_input.h"

namespace tavoc::test {
namespace {

struct NumberCase {
    const char* text;
    double value;  // expected value, or the error number when `error` is set
    // Both flags default to false, so a row with just text and value expects a decimal literal
    // that is accepted.
    bool error = false;
    bool hex = false;
};

TEST(Numbers, LiteralsAndTheirErrors) {
    // In "12x34" the digits before the x count too: 12, then 12 * 16 + 3 = 195, then 195 * 16 + 4
    // = 3124. 0xFFFFFFFF wraps to -1 as a signed 32-bit value.
    const NumberCase cases[] = {
        {"1.5", 1.5},
        {"1.5e2", 150},
        {".25", 0.25},
        {"-.5", -0.5},
        {"-12", -12},
        {"2147483647", 2147483647},
        {"-2147483647", -2147483647},
        {"0.0001e-34", 1e-38},
        {"1e+3", 1000},
        {"0x1F", 31, false, true},
        {"0X1f", 31, false, true},
        {"12x34", 12 * 256 + 3 * 16 + 4, false, true},
        {"0x7FFFFFFF", 2147483647, false, true},
        {"0xFFFFFFFF", -1, false, true},
        {"1. ", 6, true},
        {"1.\n", 6, true},
        {"1.e5", 6, true},
        {"1e37", 7, true},
        {"1e9999999999999999999", 7, true},  // an exponent beyond a 64-bit integer
        {"1e-9999999999999999999", 7, true},
        {"9e36", 9, true},
        {"123456789012345678901", 8, true},
        {"1234567890.12345678901", 8, true},
        {"0x80000000", 9, true},
        {"0x100000000", 9, true},
        {"2147483648", 9, true},
        {"0xg", 5, true},
        {"1e", 5, true},
        {"-0x10", 39, true},
    };
    for (const NumberCase& c : cases) {
        // The blank puts a delimiter after the literal, so the scan does not end on the end of the
        // input.
        TextInput in(std::string(c.text) + " ", true);
        int code = in.token();
        if (c.error) {
            EXPECT_EQ(code, TK_ERROR) << c.text;
            EXPECT_NE(in.log().find(std::string(" ***ERROR: ") + error_text(int(c.value))),
                      std::string::npos)
                << c.text << "\n"
                << in.log();
        } else {
            ASSERT_EQ(code, TK_NUMBER) << c.text << "\n" << in.log();
            EXPECT_DOUBLE_EQ(in.ctx().lex.token_value, c.value) << c.text;
            EXPECT_EQ(in.ctx().lex.token_is_hex, c.hex) << c.text;
        }
    }
}

TEST(Numbers, EmptyFractionLeavesMinusForNextToken) {
    // Unlike "1. " in the table above, a minus right after the point is no error, and it stays
    // unread as the current character.
    TextInput in("1.-");
    EXPECT_EQ(in.token(), TK_NUMBER);
    EXPECT_DOUBLE_EQ(in.ctx().lex.token_value, 1.0);
    EXPECT_EQ(in.ctx().lex.current_char, '-');
}

struct ConvertCase {
    int type;
    double value;
    double result;  // ignored when rejected
    bool rejected;
};

TEST(Numbers, ConvertValueRanges) {
    // Voltages scale by 32768 / 10: 5 gives 16384, and -10 gives -32768, which is 32768 as an
    // unsigned 16-bit word. By that scale 10 would land on the same word; it is rejected.
    const ConvertCase cases[] = {
        {VT_TIME15, 32768, 32768, false},
        {VT_TIME15, 32769, 0, true},
        {VT_TIME15, -1, 0, true},
        {VT_SIGNED16, 32768, 0, true},
        {VT_SIGNED16, -32768, -32768, false},
        {VT_WORD16, 65535, 65535, false},
        {VT_WORD16, -32768, -32768, false},
        {VT_WORD16, 65536, 0, true},
        {VT_VOLTAGE, 10, 0, true},
        {VT_VOLTAGE, -10, 32768, false},
        {VT_VOLTAGE, 0, 0, false},
        {VT_VOLTAGE, 5, 16384, false},
        {VT_VOLTAGE, -10.5, 0, true},
        {VT_VELOCITY, 16777216, 16777216, false},
        {VT_VELOCITY, 16777217, 0, true},
        {VT_ACCELERATION, 65536, 65536, false},
        {VT_ACCELERATION, 65537, 0, true},
        {VT_TIME29, 536870911.75, 536870911.75, false},
        {VT_POSITION29, 536870912, 0, true},
        {VT_PLAIN, 1e12, 1e12, false},
        {VT_TIME16, 65536, 65536, false},
        {VT_TIME16, 65537, 0, true},
    };
    for (const ConvertCase& c : cases) {
        TextInput in("", true);
        // No text is scanned here. The value and the code are planted as if a number had just been
        // read, and the code must not start as TK_ERROR, since that is the sign of rejection.
        in.ctx().lex.token_value = c.value;
        in.ctx().lex.token_code = TK_NUMBER;
        double r = convert_value(in.ctx(), c.type);
        EXPECT_EQ(in.ctx().lex.token_code == TK_ERROR, c.rejected) << c.type << " " << c.value;
        if (!c.rejected) {
            EXPECT_DOUBLE_EQ(r, c.result) << c.type << " " << c.value;
        }
    }
}

TEST(Numbers, UnknownValueTypeIsACompilerFault) {
    TextInput in("", true);
    // 42 stands for no value type. The whole log is compared, so this message comes without a
    // source line or caret.
    convert_value(in.ctx(), 42);
    EXPECT_EQ(in.ctx().lex.token_code, TK_ERROR);
    EXPECT_EQ(in.log(), "ERROR: TAVO Compiler Error 1!\n");
}

}  // namespace
}  // namespace tavoc::test
