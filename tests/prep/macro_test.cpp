// Library macro expansion.
#include <gtest/gtest.h>

#include <string>

#include "prep/stages.h"

namespace tavoc::test {
namespace {

// The second directive has no name behind it, so the header line that follows a directive has to
// supply the name and the parameters. Directives and names also differ in case from the calls
// below.
const char kLibrary[] =
    "text before the macros is ignored\n"
    "#START_MACRO jog\n"
    "JOG(Axis, dist)\n"
    "  axmove(axis) = dist ; Axis moves\n"
    "  var1 = dist\n"
    "#end_macro\n"
    "between\n"
    "#start_macro\n"
    "stop(p)\n"
    "  halt(p)\n"
    "#end_macro\n";

TEST(Macro, CallLinesAreReplacedByTheBody) {
    Stages s;
    s.dir.write("hll/system.lib", kLibrary);
    // jogx(1) and x=jog must pass through: a call is the whole name at the start of a line, after
    // blanks at most. Blanks may stand in for parentheses and commas, so jog 2 var5 passes 2 and
    // var5.
    std::string tmp = s.run(
        "jog(1, 2000)\n"
        "jogx(1)\n"
        "x=jog\n"
        "  jog 2 var5\n"
        "jog(3)\n"
        "stop(pp)\n",
        Upto::Macros);
    EXPECT_FALSE(s.stopped);
    EXPECT_EQ(tmp,
              "  axmove(1) = 2000 ; Axis moves\n  var1 = 2000\n"
              "jogx(1)\n"
              "x=jog\n"
              "  axmove(2) = var5 ; Axis moves\n  var1 = var5\n"
              // Fewer arguments: dist keeps the previous call's argument.
              "  axmove(3) = var5 ; Axis moves\n  var1 = var5\n"
              // An argument that holds the parameter's name is inserted once.
              "  halt(pp)\n");
    EXPECT_TRUE(s.dir.exists("prog.TM1"));
}

TEST(Macro, NameDefinedTwiceExpandsBothBodiesInLibraryOrder) {
    Stages s;
    s.dir.write("hll/system.lib",
                "#start_macro\nm(a)\noffset(a)\n#end_macro\n"
                "#start_macro\nm(b)\nstart(b)\n#end_macro\n");
    EXPECT_EQ(s.run("m(5)\nplc_program:\nend\n", Upto::Macros),
              "offset(5)\nstart(5)\nplc_program:\nend\n");
}

TEST(Macro, WithoutLibraryTheSourceIsUnchanged) {
    Stages s;
    std::string before = s.run("jog(1, 2)\nvar1 = 2\n", Upto::Defines);
    // Both runs write the same prog.hll, so the result up to Defines is the baseline that the
    // macro stage must reproduce.
    EXPECT_EQ(s.run("jog(1, 2)\nvar1 = 2\n", Upto::Macros), before);
    EXPECT_FALSE(s.dir.exists("prog.TM1"));
}

TEST(Macro, BodyWithoutEndRunsToTheEndOfTheLibrary) {
    Stages s;
    // The last line has neither #end_macro nor a line feed after it. Its expansion must still end
    // in one, or next would be joined to var2 = 7.
    s.dir.write("hll/system.lib", "#start_macro\nm(n)\nvar1 = n\nvar2 = n");
    EXPECT_EQ(s.run("m(7)\nnext\n", Upto::Macros), "var1 = 7\nvar2 = 7\nnext\n");
}

TEST(Macro, ExpansionThatExplodesStops) {
    // Each parameter's argument holds the next parameter many times over.
    Stages s;
    // The body a becomes 60 b, which would grow to 3600 c and then 216000 d. The call itself has
    // only 187 characters, so the length comes from the expansion alone.
    s.dir.write("hll/system.lib", "#start_macro\nm(a,b,c,d)\na\n#end_macro\n");
    s.run("m(" + std::string(60, 'b') + "," + std::string(60, 'c') + "," + std::string(60, 'd') +
              ",x)\n",
          Upto::Macros);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.log(), "\n ERROR: Line too long after expanding macro m!\n\n");
}

TEST(Macro, LibraryBeyondTheTableStops) {
    std::string many;
    for (int i = 0; i < 51; ++i)
        many += "#start_macro\nm" + std::to_string(i) + "\nx\n#end_macro\n";
    struct Case {
        std::string library, log;
    } cases[] = {
        {many, "\n ERROR: Too many macros in %s!\n       Only 50 macros are allowed.\n\n"},
        {"#start_macro\nm(a,b,c,d,e,f,g,h,i,j,k)\nx\n#end_macro\n",
         "\n ERROR: Too many parameters in macro m of %s!\n"
         "       Only 10 parameters are allowed.\n\n"},
        {"#start_macro\n\nx\n", "\n ERROR: Macro without a name in %s!\n\n"},
    };
    for (const Case& c : cases) {
        Stages s;
        s.dir.write("hll/system.lib", c.library);
        // This source calls no macro, so the stop comes from reading the library.
        s.run("x\n", Upto::Macros);
        EXPECT_TRUE(s.stopped);
        std::string log = c.log;
        // The message names the library by its path, known only once this case's working directory
        // exists.
        log.replace(log.find("%s"), 2, s.dir.path() + "/hll/system.lib");
        EXPECT_EQ(s.log(), log);
    }
}

TEST(Macro, FiftyMacrosAndTenParametersFit) {
    std::string lib;
    for (int i = 0; i < 49; ++i) lib += "#start_macro\nm" + std::to_string(i) + "\nx\n#end_macro\n";
    // The fiftieth macro, after 49 from the loop. Its body names the parameters in reverse, so a
    // shifted or swapped argument would show.
    lib += "#start_macro\nten(a,b,c,d,e,f,g,h,i,j)\nj i h g f e d c b a\n#end_macro\n";
    Stages s;
    s.dir.write("hll/system.lib", lib);
    EXPECT_EQ(s.run("ten(0,1,2,3,4,5,6,7,8,9)\n", Upto::Macros), "9 8 7 6 5 4 3 2 1 0\n");
}

}  // namespace
}  // namespace tavoc::test
