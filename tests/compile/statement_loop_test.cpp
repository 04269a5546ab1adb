// The statement loop of both passes on small inputs: statements without a
// dispatch entry, the statements that turbo mode refuses, and what each pass
// counts.
#include "compile/statement_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "compile/pass_context.h"
#include "lexer/tokenizer.h"
#include "support/text_input.h"

namespace tavoc::test {
namespace {

struct PassResult {
    int records;  // statements counted (pass 1) or written (pass 2)
    int errors;
    std::string log;
};

PassResult run_pass(const std::string& text, int pass, bool turbo) {
    TextInput in(text, pass == 2);
    PassContext& ctx = in.ctx();
    rewind(ctx.lex.input);
    reset_reader(ctx);
    ctx.line.number = 0;
    ctx.turbo_mode = turbo;
    ctx.instruction_counter = 1;
    compile_pass(ctx, pass);
    return {ctx.instruction_counter - 1, ctx.error_count, in.log()};
}

TEST(StatementLoop, TokenWithoutEntryFailsOnlyInPassTwo) {
    // Pass 1 passes over pos1 and compiles the assignment behind it; pass 2
    // reports the syntax error and throws the rest of the line away.
    const std::string src = "pos1 var1 = 2\nvar2 = 3\n";
    EXPECT_EQ(run_pass(src, 1, false).records, 2);
    PassResult p2 = run_pass(src, 2, false);
    EXPECT_EQ(p2.records, 1);
    EXPECT_EQ(p2.errors, 1);
    EXPECT_EQ(p2.log,
              "     pos1 var1 = 2\n"
              "        ^\n"
              " ***ERROR: Syntax error.\n\n"
              "----------------------------------\n\n");
}

TEST(StatementLoop, TurboModeRefusesSomeStatementsInPassTwo) {
    const char* refused[] = {"en_enchlt",  "en_errhlt", "gear_pos",
                             "gear_probe", "cam_pos",   "cam_probe"};
    for (const char* word : refused) {
        std::string src = std::string("  ") + word + "(1) var1 = 1\nvar2 = 3\n";
        PassResult p2 = run_pass(src, 2, true);
        EXPECT_EQ(p2.records, 1) << word;  // only the next line's assignment
        EXPECT_EQ(p2.errors, 1) << word;
        EXPECT_EQ(p2.log.find(" ***ERROR: Command not allowed in TURBO mode.\n"),
                  p2.log.find(" ***ERROR: "))
            << word << "\n"
            << p2.log;
        // The caret stands under the keyword's first character (column 3).
        EXPECT_EQ(p2.log.substr(0, p2.log.find('\n', p2.log.find('\n') + 1) + 1),
                  "       " + std::string(word) + "(1) var1 = 1\n       ^\n")
            << word;
        EXPECT_EQ(run_pass(src, 2, false).log.find("TURBO"), std::string::npos) << word;
        EXPECT_EQ(run_pass(src, 1, true).log, "") << word;
    }
    // Other statements are not refused.
    EXPECT_EQ(run_pass("en_err(1)\n", 2, true).log.find("TURBO"), std::string::npos);
}

}  // namespace
}  // namespace tavoc::test
