// The shared argument readers on whole statements' argument texts: the words
// they leave in the current instruction and the error each malformed list
// gives.
#include "compile/args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "lexer/numbers.h"
#include "support/text_input.h"

namespace tavoc::test {
namespace {

enum Reader { LIST32, LIST16, INTEGERS };

struct ListCase {
    Reader reader;
    int type;
    const char* text;
    std::vector<int> words;  // words 1..arg_count on success (word 1 untouched: 0)
    int error = 0;           // expected first error otherwise
};

bool run_reader(TextInput& in, Reader r, int type) {
    switch (r) {
        case LIST32:
            return read_axis_list_32(in.ctx(), type);
        case LIST16:
            return read_axis_list_16(in.ctx(), type);
        case INTEGERS:
            return read_axis_integers(in.ctx());
    }
    return false;
}

// The first error text of the log, or "" when nothing was reported.
std::string first_error(const std::string& log) {
    size_t p = log.find(" ***ERROR: ");
    if (p == std::string::npos) return "";
    p += 11;
    return log.substr(p, log.find(".\n", p) - p);
}

TEST(ArgumentReaders, WordsAndErrors) {
    const ListCase cases[] = {
        // Voltages of a 16-bit list: one word each.
        {LIST16, VT_VOLTAGE, "(3, 1, 2)", {0, 3, 0, 3276, 6553}},
        {LIST16, VT_VOLTAGE, "(3, 100, 200)", {}, 9},
        {LIST16, VT_WORD16, "(2, -2)", {0, 2, 0, 0xFFFE}},
        // 32-bit list: numbers as low and high word, variables as one index word.
        {LIST32, VT_POSITION32, "(5, 1000, var7)", {0, 5, 2, 1000, 0, 6}},
        {LIST32, VT_POSITION32, "(9, var128, -2)", {0, 9, 1, 127, 0xFFFE, 0xFFFF}},
        {LIST32, VT_POSITION32, "(3, 70000, 1.9)", {0, 3, 0, 70000 & 0xFFFF, 1, 1, 0}},
        // Masks that no list satisfies, and wrong value counts.
        {LIST32, VT_POSITION32, "(0, 1)", {}, 28},
        {LIST32, VT_POSITION32, "(16)", {}, 27},
        {LIST32, VT_POSITION32, "(16, 1)", {}, 28},
        {LIST32, VT_POSITION32, "(3, 1)", {}, 27},
        {LIST32, VT_POSITION32, "(3, 1, 2, 3)", {}, 28},
        {LIST32, VT_POSITION32, "(15, 1, 2, 3, 4, 5)", {}, 28},
        {LIST16, VT_WORD16, "(15, var1, var2, var3, var4, var5)", {}, 28},
        // Separators, values and the range bound before scaling.
        {LIST32, VT_POSITION32, "(1 2)", {}, 30},
        {LIST32, VT_POSITION32, "(1, )", {}, 29},
        {LIST32, VT_POSITION32, "(var1, 2)", {}, 31},
        {LIST32, VT_POSITION32, "(1, 2147483647)", {}, 9},
        {LIST16, VT_WORD16, "(1, -2147483647)", {}, 9},
        {LIST32, VT_POSITION32, "1, 2)", {}, 10},
        // The input ends inside the statement.
        {LIST32, VT_POSITION32, "", {}, 4},
        {LIST32, VT_POSITION32, "(1,", {}, 29},
        {LIST32, VT_POSITION32, "(1", {}, 30},
        // Integer lists: unscaled, truncated, numbers only, at most five items.
        {INTEGERS, 0, "(3, 7, -8.9)", {0, 3, 7, -8}},
        {INTEGERS, 0, "(5)", {}, 27},
        {INTEGERS, 0, "()", {}, 29},
        {INTEGERS, 0, "(1, var1)", {}, 29},
        {INTEGERS, 0, "(3, 1)", {}, 27},
        {INTEGERS, 0, "(1, 1, 2)", {}, 28},
        {INTEGERS, 0, "(15, 1, 2, 3, 4, 5)", {}, 28},
    };
    for (const ListCase& c : cases) {
        TextInput in(std::string(" ") + c.text + "\n", true);
        bool ok = run_reader(in, c.reader, c.type);
        const Instruction& ins = in.ctx().cur;
        if (c.error == 0) {
            ASSERT_TRUE(ok) << c.text << "\n" << in.log();
            std::vector<int> words;
            for (int k = 1; k <= ins.arg_count(); ++k) words.push_back(ins.get(k));
            EXPECT_EQ(words, c.words) << c.text;
            EXPECT_EQ(in.log(), "") << c.text;
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_EQ(in.ctx().lex.token_code, TK_ERROR) << c.text;
            EXPECT_EQ(first_error(in.log()), error_text(c.error)) << c.text << "\n" << in.log();
        }
    }
}

TEST(ArgumentReaders, LimitedListChecksEachPositionBeforeScaling) {
    const double lo[4] = {0, -1, 0, 0};
    const double hi[4] = {10, 1, 10, 10};
    struct Case {
        const char* text;
        int mask;
        std::vector<float> values;
        int error = 0;
    } cases[] = {
        {"(3, 2.5, -1)", 3, {2.5f, -1.0f}},
        {"(3, 2.5, -1.5)", 0, {}, 9},
        {"(1, 11)", 0, {}, 9},
        {"(1)", 0, {}, 27},
        {"(3, 1)", 0, {}, 27},
        {"(1, 1, 1)", 0, {}, 28},
        {"(15, 1, 1, 1, 1, 1)", 0, {}, 28},
        {"(1, var1)", 0, {}, 29},
        {"(x1, 1)", 0, {}, 16},
    };
    for (const Case& c : cases) {
        TextInput in(std::string(" ") + c.text + "\n", true);
        int mask = -1;
        float values[4] = {};
        bool ok = read_axis_limited(in.ctx(), &mask, values, lo, hi, VT_PLAIN);
        if (c.error == 0) {
            ASSERT_TRUE(ok) << c.text << "\n" << in.log();
            EXPECT_EQ(mask, c.mask) << c.text;
            for (size_t i = 0; i < c.values.size(); ++i)
                EXPECT_EQ(values[i], c.values[i]) << c.text;
            EXPECT_EQ(in.ctx().cur.arg_count(), 0) << c.text;  // the instruction is untouched
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_EQ(first_error(in.log()), error_text(c.error)) << c.text << "\n" << in.log();
        }
    }
}

// Value errors stand under the offending value; count errors, found only at
// the closing parenthesis, stand at the current position.
TEST(ArgumentReaders, CaretsOfValueAndCountErrors) {
    TextInput fifth(" (15, 1, 2, 3, 4, 5)\n", true);
    read_axis_list_32(fifth.ctx(), VT_POSITION32);
    // "5" is at column 19: the caret follows 5 blanks of prefix and 18 columns.
    EXPECT_NE(fifth.log().find("\n" + std::string(23, ' ') + "^\n"), std::string::npos)
        << fifth.log();

    TextInput few(" (3, 1)\n", true);
    read_axis_list_32(few.ctx(), VT_POSITION32);
    // Column 8 is one past ")": the caret stands under ")" itself.
    EXPECT_NE(few.log().find("\n" + std::string(11, ' ') + "^\n"), std::string::npos) << few.log();
}

}  // namespace
}  // namespace tavoc::test
