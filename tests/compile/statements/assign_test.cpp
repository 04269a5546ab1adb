// Assignment and table-store handlers on one statement at a time:
// the record they fill, the errors they report and where they leave the
// tokenizer.
#include "compile/statements/assign.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compile/handlers.h"
#include "compile/pass_context.h"
#include "core/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/tokenizer.h"
#include "support/text_input.h"

namespace tavoc {
namespace {

using test::StatementCase;
using test::StatementResult;
using test::TextInput;

// The first statement of `source` compiled in the second pass, as the
// statement loop would; the context is left for further inspection.
struct Statement {
    explicit Statement(const std::string& source, bool turbo = false) : in(source, true) {
        in.ctx().turbo_mode = turbo;
        in.statement();
    }
    PassContext& ctx() { return in.ctx(); }
    StatementResult outcome() { return test::result_of(in); }
    TextInput in;
};

// Constant words in record order: low, middle, exponent.
#define K0 0x0000, 0x0000, 0x8000
#define K4 0x0000, 0x0000, 0x0200
#define K5 0x0000, 0x0000, 0x0220

// Each statement on a line of its own.
void check(std::vector<StatementCase> cases) {
    for (StatementCase& c : cases) c.source += "\n";
    test::expect_statements(cases);
}

TEST(Assignment, SingleOperandAndUnaryForms) {
    check({
        {"var1 = var2", 24, {0, 0, 1, K0, 0}, {}},
        {"var3 = 5", 22, {0, 0, 2, K5}, {}},
        {"var1 = -var2", 23, {0, 0, 1, K0, 0}, {}},
        {"var1 = -pos1", 44, {0, 0, 4, K0, 0}, {}},
        {"var128 = 0x10", 22, {0, 0, 127, 0x0000, 0x0000, 0x0400}, {}},
        {"var1 = -pi + 1", 22, {0, 0, 0, 0x5DDF, 0xF025, 0x01F6}, {}},
        {"var1 = sqrt(16)", 22, {0, 0, 0, K4}, {}},
        {"var1 = -sqrt(16)", 22, {0, 0, 0, 0x0000, 0x0000, 0x0180}, {}},
        {"var1 = frac(-2.5)", 22, {0, 0, 0, 0x0000, 0x0000, 0xFE80}, {}},
        {"var1 = int(-2.5)", 22, {0, 0, 0, 0x0000, 0x0000, 0x0080}, {}},
        {"var1 = -sign(0)", 22, {0, 0, 0, K0}, {}},
        {"var1 = -abs(var2)", 59, {0, 0, 0x8001, 0}, {}},
        {"var1 = sign(var2)", 57, {0, 0, 1, 0}, {}},
        {"var1 = arctan(var9)", 80, {0, 0, 8, 0}, {}},
        {"var1 = index_reg", 97, {0, 0, 0, 0}, {}},
        {"var1 = ferrh_reg", 97, {0, 0, 15, 0}, {}},
        {"var1 = table_v(var2)", 52, {0, 0, 1, 0x8001, 0}, {}},
        {"var1 = ~var2", 102, {0, 0, 1, 0}, {}},
    });
}

TEST(Assignment, TwoOperandForms) {
    check({
        {"var1 = pos1 - 5", 45, {0, 0, 4, 0x0000, 0x0000, 0x02E0, 0}, {}},
        {"var1 = 5 - var2", 23, {0, 0, 1, K5, 0}, {}},
        {"var1 = var2-5", 24, {0, 0, 1, 0x0000, 0x0000, 0x02E0, 0}, {}},
        {"var1 = var2 - -5", 24, {0, 0, 1, K5, 0}, {}},
        {"var1 = var2 - var3", 61, {0, 0, 1, 0x8002, 0}, {}},
        {"var1 = -var2 - -var3", 61, {0, 0, 0x8001, 2, 0}, {}},
        {"var1 = -var2 * var3", 62, {0, 0, 0x8001, 2, 0}, {}},
        {"var1 = var2 * -var3", 62, {0, 0, 0x8001, 2, 0}, {}},
        {"var1 = -var2 / -var3", 63, {0, 0, 1, 2, 0}, {}},
        {"var1 = -var2 * 5", 42, {0, 0, 1, 0x0000, 0x0000, 0x02E0, 0}, {}},
        {"var1 = -5 * -var2", 42, {0, 0, 1, K5, 0}, {}},
        {"var1 = var2 / 4", 43, {0, 0, 1, K4, 0}, {}},
        {"var1 = 4 / var2", 75, {0, 0, 1, K4, 0}, {}},
        {"var1 = 0 / var2", 75, {0, 0, 1, K0, 0}, {}},
        {"var1 = 5 / 0.5", 22, {0, 0, 0, 0x0000, 0x0000, 0x0320}, {}},
        {"var1 = 2 - 7", 22, {0, 0, 0, 0x0000, 0x0000, 0x02E0}, {}},
        {"var1 = -pos2 * 5", 46, {0, 0, 5, 0x0000, 0x0000, 0x02E0, 0}, {}},
        {"var1 = pos1 / 4", 47, {0, 0, 4, K4, 0}, {}},
        {"var1 = var2 - pos1", 64, {0, 0, 0x8004, 1, 0}, {}},
        {"var1 = -pos1 + var2", 64, {0, 0, 0x8004, 1, 0}, {}},
        {"var1 = -var2 * pos1", 65, {0, 0, 0x8004, 1, 0}, {}},
        {"var1 = pos1 / var2", 66, {0, 0, 4, 1, 0}, {}},
        {"var1 = var2 & 65535", 98, {0, 0, 0xFFFF, 1, 0}, {}},
        {"var1 = 12 | var2", 99, {0, 0, 12, 1, 0}, {}},
        {"var1 = var2 ^ -1", 104, {0, 0, 0xFFFF, 1, 0}, {}},
        {"var1 = var2 & -70000", 98, {0, 0, 0xEE90, 1, 0}, {}},
        {"var1 = var2 & var3", 100, {0, 0, 1, 2, 0}, {}},
        {"var1 = var2 ^ var3", 105, {0, 0, 1, 2, 0}, {}},
        // The operator is read from the characters: a tab or no blank at all.
        {"var1 = var2\t*var3", 62, {0, 0, 1, 2, 0}, {}},
    });
}

TEST(Assignment, Errors) {
    check({
        {"var1 = 1 / 0", 0, {}, {78}},
        {"var1 = var2 / 0", 0, {}, {78}},
        {"var1 = pos1 / 0.0", 0, {}, {78}},
        {"var1 = -sqrt(var2)", 0, {}, {79}},
        {"var1 = sqrt(-4)", 0, {}, {83}},
        {"var1 = abs(pos1)", 0, {}, {40}},
        {"var1 = enchlt_reg", 0, {}, {40}},
        {"var1 = pos1 + pos2", 0, {}, {81}},
        {"var1 = pos1 / pos2", 0, {}, {84}},
        {"var1 = var2 / pos1", 0, {}, {84}},
        {"var1 = var2 * table_p(1)", 0, {}, {77}},
        {"var1 = var2 + table_p(1)", 0, {}, {1}},
        {"var1 = pos1 + table_p(1)", 0, {}, {1}},
        {"var1 = var2 + index_reg", 0, {}, {1}},
        {"var1 = var2 + sqrt(4)", 0, {}, {1}},
        {"var1 = var2 & 65536", 0, {}, {9}},
        {"var1 = ~pos1", 0, {}, {40}},
        {"var1 = ~-var2", 0, {}, {12}},
        {"var1 = ~-pos1", 0, {}, {12, 40}},
        {"var1 = -index_reg", 0, {}, {12}},
        {"var1 = -table_p(0)", 0, {}, {12}},
        {"var1 = 2147483647", 22, {0, 0, 0, 0xFE00, 0xFFFF, 0x1E7F}, {}},
        {"var1 = -2147483647", 22, {0, 0, 0, 0x0200, 0x0000, 0x1E80}, {}},
        {"var1 = 2147483648", 0, {}, {9}},
        {"var1 = -2147483648", 0, {}, {9}},
        // A right operand that cannot be read is error 40, also after an
        // error of its own reader; a number the tokenizer refused just stops.
        {"var1 = var2 + table_p(8192)", 0, {}, {9, 40}},
        {"var1 = var2 + sqrt(-4)", 0, {}, {83, 40}},
        {"var1 = var2 + 2147483648", 0, {}, {9}},
        {"var1 = var2 +", 0, {}, {40}},
        {"var1 = var2 + pi", 24, {0, 0, 1, 0xA221, 0x0FDA, 0x0149, 0}, {}},
        {"var1 var2", 0, {}, {13}},
        {"var1 =", 0, {}, {40}},
        {"var1 = abs var2", 0, {}, {10}},
        {"var1 = abs(var2", 0, {}, {11}},
        {"var1 = table_v(8192)", 0, {}, {9}},
        {"var1 = table_v(pos1)", 0, {}, {18}},
        {"var1 = table_v(3", 0, {}, {11}},
    });
}

// Errors that report and go on: every one of a statement is listed and
// nothing is emitted.
TEST(Assignment, BitFormsReportEveryError) {
    check({
        {"var1 = -var2 | -pi", 0, {}, {12, 12}},
        {"var1 = -var2 ^ 70000", 0, {}, {12, 9}},
        {"var1 = -var2 & -var3", 0, {}, {12, 12}},
    });
    // A minus token before a line break negates the number on the next line.
    Statement s("var1 = -var2 & -\n70000\n");
    EXPECT_EQ(s.outcome().errors, (std::vector<int>{12, 12, 9}));
}

// Forms the controller has no instruction for are refused as "Invalid
// operator": a state variable with a bit operator, two constants with one.
TEST(Assignment, BitOperatorsWithoutInstructionAreRefused) {
    check({
        {"var1 = pos1 & 3", 0, {}, {77}},
        {"var1 = 3 | adc1", 0, {}, {77}},
        {"var1 = var2 ^ pos1", 0, {}, {77}},
        {"var1 = pos1 & var2", 0, {}, {77}},
        {"var1 = 3 & 5", 0, {}, {77}},
        {"var1 = pos1 & pos2", 0, {}, {81}},
    });
}

TEST(Assignment, TurboInputNamesTheAdcChannel) {
    check({
        {"var1 = adc2 + 1", 45, {0, 2, 48, 0x0000, 0x0000, 0x0000, 0}, {}, true},
        {"var1 = adc2 + 1", 45, {0, 0, 48, 0x0000, 0x0000, 0x0000, 0}, {}, false},
        {"var1 = var3 * adc6", 65, {0, 6, 52, 2, 0}, {}, true},
        {"var1 = -adc1", 44, {0, 1, 47, K0, 0}, {}, true},
        {"var1 = pos1 + 1", 45, {0, 0, 4, 0x0000, 0x0000, 0x0000, 0}, {}, true},
    });
    // The value of a previous statement does not carry over.
    Statement s("var1 = adc2 + 1\nvar2 = var3\n", true);
    next_token(s.ctx());
    compile_assignment(s.ctx(), 1);
    EXPECT_EQ(s.ctx().cur.get(2), 0);
}

TEST(Assignment, SecondOperatorIsLeftToTheStatementLoop) {
    Statement s("var1 = var2 + var3 + var4\n");
    EXPECT_EQ(s.outcome().opcode, 61);
    EXPECT_EQ(s.ctx().lex.token_code, KW_VAR1 + 2);
    next_token(s.ctx());
    EXPECT_EQ(s.ctx().lex.token_code, TK_PLUS);
}

// A variable alone at the end of its line does not take an operator from
// the next line.
TEST(Assignment, OperatorIsSearchedOnTheCurrentLineOnly) {
    Statement s("var1 = var2\n-var3\n");
    EXPECT_EQ(s.outcome().opcode, 24);
    next_token(s.ctx());
    EXPECT_EQ(s.ctx().lex.token_code, TK_MINUS);
}

TEST(TableStore, Forms) {
    check({
        {"table_p(8191) = 2.5", 53, {0, 8191, 0x0000, 0x0000, 0x0120}, {}},
        {"table_v(0) = -1", 53, {1, 0, 0x0000, 0x0000, 0xFF80}, {}},
        {"table_p(var3) = var4", 54, {0, 0x8002, 3}, {}},
        {"table_v(var128) = var1", 54, {1, 0x807F, 0}, {}},
        {"table_v(8192) = 1", 0, {}, {9}},
        {"table_v(-1) = 1", 0, {}, {9}},
        {"table_p(1) = pi", 0, {}, {13}},
        {"table_p(1) = -var2", 0, {}, {13}},
        {"table_p(1) = pos1", 0, {}, {13}},
        {"table_p(1) = 2147483648", 0, {}, {9}},
        {"table_p(1) var2", 0, {}, {13}},
        {"table_p 1", 0, {}, {10}},
        {"table_p(1 = 2", 0, {}, {11}},
        {"table_p(pi) = 2", 0, {}, {18}},
    });
}

}  // namespace
}  // namespace tavoc
