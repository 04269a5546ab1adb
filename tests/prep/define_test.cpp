// Lower-casing, comment removal and #define substitution.
#include <gtest/gtest.h>

#include <string>

#include "prep/stages.h"

namespace tavoc::test {
namespace {

// Runs sources through the preparation up to the define stage and compares the resulting text, the
// log and the working files left behind. Definitions apply in the order they were written, each
// one to the line as the earlier ones left it: here a becomes b and then 5, but the a that inc
// brings in stays, since its turn has passed. Definition lines remain in the output, lower-cased,
// while blank and comment-only lines vanish. A semicolon cuts the line even inside quotes.
TEST(Define, NormalisesAndSubstitutesWholeTokens) {
    Stages s;
    std::string tmp = s.run(
        "; header comment\n"
        "\n"
        "#DEFINE Speed 1000\n"
        "#define a b\n"
        "\t\n"
        "#define b 5\n"
        "#define inc a+1\n"
        "X=Speed ; the speed\n"
        "x=speedy+(speed*2)\n"
        "x=a\n"
        "x=inc\n"
        "Print \"Hello World; bye\"\n",
        Upto::Defines);
    EXPECT_FALSE(s.stopped);
    EXPECT_EQ(tmp,
              "#define speed 1000\n#define a b\n#define b 5\n#define inc a+1\n"
              "x=1000 \n"
              "x=speedy+(1000*2)\n"
              "x=5\n"
              "x=a+1\n"
              "print \"hello world\n");
    EXPECT_FALSE(s.dir.exists("prog.TM1"));
}

TEST(Define, LaterDefinitionIsNotAppliedBackwards) {
    Stages s;
    // The definition of b has had its turn before a turns into b, so the result stays b instead of
    // 5.
    EXPECT_EQ(s.run("#define b 5\n#define a b\nx=a\n", Upto::Defines),
              "#define b 5\n#define a b\nx=b\n");
    // A replacement is not searched again for its own name; otherwise a self-referring definition
    // would never finish.
    EXPECT_EQ(s.run("#define a a+1\nx=a a\n", Upto::Defines), "#define a a+1\nx=a+1 a+1\n");
}

TEST(Define, CommentRunsToTheEndOfALongLine) {
    Stages s;
    // The line is 405 characters long, so the comment state has to last when a long line is
    // handled in pieces, or some of the c's would reach the output.
    std::string tmp = s.run("x=1 ;" + std::string(400, 'c') + "\ny=2\n", Upto::Defines);
    EXPECT_EQ(tmp, "x=1 \ny=2\n");
}

// Common end of the log for malformed definitions; the cases below put the offending line, as it
// stands after lower-casing and comment removal, in front of it.
const char kIllegal[] =
    "ERROR: Illegal #define statement\n"
    "       All #define statements should have the\n"
    "         following format:\n\n"
    "       #define STRING1 STRING2\n\n"
    "       where STRING2 will replace all instances of\n"
    "       STRING1 in the TAVO file before it is compiled\n";

TEST(Define, FailuresLogAndStopDeletingTheWorkingFiles) {
    std::string n61(61, 'n');
    // An include line counts as text before the definitions, even when the file it names is empty.
    // Removing a comment leaves the space before it, and "#define a 1 " with that space is refused
    // as malformed. Names and replacements of 61 characters are both too long.
    struct Case {
        std::string source, log;
    } cases[] = {
        {"x=1\n#define a 1\n",
         "#define a 1\n\nERROR: All #define statements must be together at the top of the\n"
         "       .HLL file (prog.HLL) specified on the command line.\n"},
        {"#include \"e.inc\"\n#define a 1\n",
         "#define a 1\n\nERROR: All #define statements must be together at the top of the\n"
         "       .HLL file (prog.HLL) specified on the command line.\n"},
        {"#define a 1 ;comment\n", std::string("\n#define a 1 \n") + kIllegal},
        {"#define a\n", std::string("\n#define a\n") + kIllegal},
        {"#define\n", std::string("\n#define\n") + kIllegal},
        {"x #define a 1\n", std::string("\nx #define a 1\n") + kIllegal},
        {"#define " + n61 + " 1\n",
         "\n#define " + n61 + " 1\nERROR: Too many characters in #define string.\n"},
        {"#define a " + n61 + "\n",
         "\n#define a " + n61 + "\nERROR: Too many characters in #define string.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Stages s;
        // The file has to exist, or the include case would stop earlier with a different message.
        s.dir.write("e.inc", "");
        s.run(c.source, Upto::Defines);
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.log(), c.log);
        EXPECT_EQ(s.dir.markers(), "EO");
        EXPECT_FALSE(s.dir.exists("prog.TMP"));
        EXPECT_FALSE(s.dir.exists("prog.TM1"));
    }
}

TEST(Define, TableHolds256Definitions) {
    std::string src;
    for (int i = 0; i < 256; ++i)
        src += "#define d" + std::to_string(i) + " " + std::to_string(i) + "\n";
    Stages s;
    // Using the last and first entries shows that the full table is searched, and d255 must not be
    // taken for d2 or d25 with digits behind it.
    std::string tmp = s.run(src + "x=d255+d0\n", Upto::Defines);
    EXPECT_FALSE(s.stopped);
    EXPECT_EQ(tmp, src + "x=255+0\n");

    // One more definition, the 257th, stops the run.
    s.run(src + "#define d256 1\n", Upto::Defines);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.log(),
              "ERROR: Too many #define statements.\n"
              "       Only 256 #define statements are allowed.\n");
}

TEST(Define, ChainedExpansionThatExplodesStops) {
    // Each definition doubles the line: 2^40 characters if nothing stopped it.
    std::string src;
    // Forty definitions are far below the table's 256, so it is the length check that stops the
    // run. The log shows the line as written, not its expansion.
    for (int i = 0; i < 40; ++i)
        src += "#define t" + std::to_string(i) + " t" + std::to_string(i + 1) + "+t" +
               std::to_string(i + 1) + "\n";
    Stages s;
    s.run(src + "x=t0\n", Upto::Defines);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.log(), "\nx=t0\nERROR: Line too long after #define substitution.\n");
}

}  // namespace
}  // namespace tavoc::test
