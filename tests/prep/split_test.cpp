// Expression splitting into two-operand steps through var121..var128.
#include "prep/split.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "prep/stages.h"

namespace tavoc::test {
namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string r;
    for (const std::string& l : lines) r += (r.empty() ? "" : "; ") + l;
    return r;
}

std::string compact(std::string s) {
    // split_line gets its text without blanks or tabs here; the spaces in the expected steps are
    // the ones it puts in itself.
    std::erase_if(s, [](char c) { return c == ' ' || c == '\t'; });
    return s;
}

TEST(Split, GeneratedLines) {
    // A step goes to the lowest free temporary, and its own operands are not free until it is
    // done. In sin(var2 + 1) * 2, var121 holds the sum and var122 the sine, then var121 is free
    // again for the product. In the product of two products var123 is held for the left half, so
    // the right half ends in var124. Table reads are the exception: they go to var122 even when
    // var121 is free.
    const char* cases[][2] = {
        {"var1 = var2 + var3 * var4",
         "var121 = var3 * var4; var122 = var2 + var121; var1 = var122"},
        {"var1 = (var2 + var3) * var4",
         "var121 = var2 + var3; var122 = var121 * var4; var1 = var122"},
        {"var1 = -var2 - var3", "var121 = -var2; var122 = var121 - var3; var1 = var122"},
        {"var1 = var2 * -var3", "var121 = -var3; var122 = var2 * var121; var1 = var122"},
        {"var1 = -5 * var2", "var121 = -5; var122 = var121 * var2; var1 = var122"},
        {"var1 = sin(var2 + 1) * 2",
         "var121 = var2 + 1; var122 = sin(var121); var121 = var122 * 2; var1 = var121"},
        {"var7 = abs(var1-var2)/(var3+var4)",
         "var121 = var1 - var2; var122 = abs(var121); var121 = var3 + var4; "
         "var123 = var122 / var121; var7 = var123"},
        {"var1 = sign(var2) + var3", "var121 = sign(var2); var122 = var121 + var3; var1 = var122"},
        {"var1 = arctan(var2)", "var121 = arctan(var2); var1 = var121"},
        {"var1 = var2 & ~var3", "var121 = ~var3; var122 = var2 & var121; var1 = var122"},
        {"var1 = table_p(var2) + 1", "var122 = table_p(var2); var121 = var122 + 1; var1 = var121"},
        {"var1 = sqrt(table_v(2)) + 1",
         "var122 = table_v(2); var121 = sqrt(var122); var122 = var121 + 1; var1 = var122"},
        {"table_p(3) = var2 + var3",
         "var121 = var2 + var3; table_p(3) = var121; var122 = table_p(3)"},
        {"var1 = +var2 * var3", "var121 = +var2; var122 = var121 * var3; var1 = var122"},
        {"var1 = ((var1+var2)*(var3+var4))*((var5+var6)*(var7+var8))",
         "var121 = var1 + var2; var122 = var3 + var4; var123 = var121 * var122; "
         "var121 = var5 + var6; var122 = var7 + var8; var124 = var121 * var122; "
         "var121 = var123 * var124; var1 = var121"},
        {"prog1: var1 = var2 + var3 * var4",
         "var121 = var3 * var4; var122 = var2 + var121; prog1:var1 = var122"},
        // Equal ranks group from the left; prefix forms stay whole.
        {"var1 = var2 - var3 - var4",
         "var121 = var2 - var3; var122 = var121 - var4; var1 = var122"},
        {"var1 = var2 / var3 * var4",
         "var121 = var2 / var3; var122 = var121 * var4; var1 = var122"},
        {"var1 = var2 - var3 + var4 & var5",
         "var121 = var2 - var3; var122 = var121 + var4; var121 = var122 & var5; var1 = var121"},
        {"var1 = ~var2 + var3", "var121 = ~var2; var122 = var121 + var3; var1 = var122"},
        {"var1 = --var2", "var121 = -var2; var122 = -var121; var1 = var122"},
        // Parentheses in front of a prefix form are no operand text.
        {"var1 = (-var2) * 3", "var121 = -var2; var122 = var121 * 3; var1 = var122"},
        {"var1 = var2 = var3 + var4", "var121 = var3 + var4; var2 = var121; var1 = var2"},
        // A decimal exponent's sign belongs to its number.
        {"var1 = var2 * 1e-3 + 2.5E+2",
         "var121 = var2 * 1e-3; var122 = var121 + 2.5E+2; var1 = var122"},
        {"var1 = var1e-3 + 2", "var121 = var1e - 3; var122 = var121 + 2; var1 = var122"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        std::vector<std::string> lines;
        // A failed split leaves no lines worth comparing, so the assertion ends the test there.
        ASSERT_EQ(split_line(compact(c[0]), lines), SplitResult::Split);
        EXPECT_EQ(joined(lines), c[1]);
    }
}

TEST(Split, OperatorCount) {
    // The assignment is not counted and neither is the sign inside 1e-3, but a leading sign and a
    // table read are, and arctan(var2) gives 2 by itself. Lines that start with if, while,
    // wait_until or print give 0. The pass leaves a line with a count of 1, such as var1 = var2 +
    // var3, as written.
    const std::pair<const char*, int> cases[] = {
        {"var1 = var2 + var3", 1},
        {"var1 = -5 * var2", 2},
        {"var1 = table_p(var2) + 1", 2},
        {"var1 = table_p(3)", 1},
        {"var1 = arctan(var2)", 2},
        {"if (var2 + var3 * var4 > 0)", 0},
        {"while var1 = var2 + var3 * var4", 0},
        {"wait_until(var2 = var3 + var4 * 2)", 0},
        {"var1 = var2 | var3 + var4", 1},
        {"print var2 + var3 * var4", 0},
        {"var1 = --var2", 2},
        {"var1 = var2 + 1e-3", 1},
    };
    for (const auto& [line, count] : cases) EXPECT_EQ(count_operators(line), count) << line;
}

// Each level holds the temporary of its left operand while its right
// operand is computed.
std::string nested(int levels) {
    std::string e = "var9";
    // One level gives (var1+var1)*(var9+var2), which needs three temporaries: two sums and their
    // product. Each further level adds one that is held throughout the inner part, so the peak is
    // levels + 2.
    for (int i = levels; i >= 1; --i) e = "(var" + std::to_string(i) + "+var1)*(" + e + "+var2)";
    return "var1=" + e;
}

std::string chain(int plus) {
    // chain(2) is var1=1+1+1, which takes one step for each plus and then the assignment.
    std::string e = "var1=1";
    for (int i = 0; i < plus; ++i) e += "+1";
    return e;
}

TEST(Split, TooManyTemporariesOrLines) {
    std::vector<std::string> lines;
    // Six levels need 8 temporaries, exactly var121 to var128; seven would need a ninth.
    EXPECT_EQ(split_line(nested(6), lines), SplitResult::Split);
    EXPECT_EQ(split_line(nested(7), lines), SplitResult::TooLarge);
    EXPECT_EQ(split_line(chain(49), lines), SplitResult::Split);
    // 49 sums and the final assignment. The same vector served the calls before, so the count also
    // shows that old lines are not kept.
    EXPECT_EQ(lines.size(), 50u);
    EXPECT_EQ(split_line(chain(50), lines), SplitResult::TooLarge);
}

TEST(Split, TableIndexWithAnExpressionIsLeftAlone) {
    // Only the text inside an index counts: in sqrt(table_v(2))+1 the plus stands after the
    // closing parentheses, so that line can still be split.
    EXPECT_TRUE(table_index_has_expression("var1=table_p(var2+1)*2"));
    EXPECT_TRUE(table_index_has_expression("table_v((var2))=var3-var4*2+table_v(-1)"));
    EXPECT_FALSE(table_index_has_expression("var1=sqrt(table_v(2))+1"));
    EXPECT_FALSE(table_index_has_expression("var1=table_p(var2)+table_v(3)"));
}

TEST(Split, TextInFrontOfAPrefixFormKeepsTheLineAsWritten) {
    // The step of a sign, a function or "~" holds only what follows it: the
    // operand text in front would be lost, so the line stays for the
    // compiler to report.
    const char* lines[] = {
        "var1 = var2 sin(var3) * 2\n",
        "var1 = var2 + var3 sqrt(var4)\n",
        "var1 = var2 (-var3) * 2\n",
        "var1 = var2 ~var3 + 1\n",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        std::vector<std::string> generated;
        EXPECT_EQ(split_line(compact(line), generated), SplitResult::DropsText);
        Stages s;
        // All stages up to the split run here, and the file must come out character for character
        // as it went in.
        EXPECT_EQ(s.run(std::string(line) + "end\n"), std::string(line) + "end\n");
    }
    WorkDir dir;
    dir.write("prog.hll", "var1 = var2 sin(var3) * 2\nplc_program:\nend\n");
    dir.compile("prog");
    // The compiler then reports the source line in its original wording, not a generated step.
    EXPECT_NE(dir.read("WINDOWS.TXT")
                  .find("\n     var1 = var2 sin(var3) * 2\n"
                        "                   ^\n ***ERROR: Syntax error.\n"),
              std::string::npos)
        << dir.read("WINDOWS.TXT");
}

TEST(Split, PassRewritesWithIndentationAndLeavesOtherLines) {
    Stages s;
    std::string tmp = s.run(
        "plc_program:\n"
        "\t  var1 = var2 + var3 * var4\n"
        "  var1 = var2 + var3\n"
        "  if (var1 + var2 * var3 > 0)\n"
        "  var1 = table_p(var2 + 1) * 2\n"
        "end\n");
    EXPECT_FALSE(s.stopped);
    // The indentation, here a tab and two blanks, is repeated before every generated step. The if
    // line and the line with the index var2 + 1 stay whole although they hold several operators.
    EXPECT_EQ(tmp,
              "plc_program:\n"
              "\t  var121 = var3 * var4\n\t  var122 = var2 + var121\n\t  var1 = var122\n"
              "  var1 = var2 + var3\n"
              "  if (var1 + var2 * var3 > 0)\n"
              "  var1 = table_p(var2 + 1) * 2\n"
              "end\n");
    // Without a macro library the intermediate file is gone once the split has succeeded.
    EXPECT_FALSE(s.dir.exists("prog.TM1"));
}

TEST(Split, ExpressionTooLargeStopsAndKeepsTheIntermediateFile) {
    std::string line = "  " + chain(50);
    Stages s;
    s.run("plc_program:\n  var5 = var6 * var7 - 1\n" + line + "\nend\n");
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.log(), "\n ERROR: Expression to large: \n" + line + "\n\n\n");
    EXPECT_EQ(s.dir.markers(), "EO");
    // The steps of the line before are already written; nothing of the failing line or of end
    // follows them.
    EXPECT_EQ(s.dir.read("prog.TM1"),
              "plc_program:\n  var121 = var6 * var7\n  var122 = var121 - 1\n  var5 = var122\n");
}

TEST(Split, IntermediateFileOfTheMacroStageStays) {
    Stages s;
    s.dir.write("hll/system.lib", "#start_macro\nm\nvar1 = var2 + var3 * var4\n#end_macro\n");
    std::string tmp = s.run("m\n");
    EXPECT_EQ(tmp, "var121 = var3 * var4\nvar122 = var2 + var121\nvar1 = var122\n");
    // With a library the file stays, and it holds the split text, not the single line the macro
    // stage produced.
    EXPECT_EQ(s.dir.read("prog.TM1"), tmp);
}

// A run that stopped may leave the temporary and intermediate files as two
// names of one file; the next run must still read and write them apart.
TEST(Split, WorkingFilesLeftAsOneFileByAStoppedRunAreWrittenApart) {
    for (bool library : {false, true}) {
        SCOPED_TRACE(library ? "macro library" : "no library");
        Stages s;
        if (library)
            s.dir.write("hll/system.lib", "#start_macro\nm\nvar1 = var2 + var3\n#end_macro\n");
        s.dir.write("prog.TMP", "stale text\n");
        // A hard link gives one file two names, so truncating either empties both. prog.TMP must
        // exist first, and a failed link ends the test because the case would then prove nothing.
        ASSERT_EQ(link((s.dir.path() + "/prog.TMP").c_str(), (s.dir.path() + "/prog.TM1").c_str()),
                  0);
        std::string tmp = s.run("#define two 2\nm\nvar4 = var5 * two + var6\n");
        // With the library, m becomes a sum with a single operator and stays whole; without it, m
        // is an ordinary line. The last line shows the define applied before the split.
        EXPECT_EQ(tmp, std::string("#define two 2\n") + (library ? "var1 = var2 + var3\n" : "m\n") +
                           "var121 = var5 * 2\nvar122 = var121 + var6\nvar4 = var122\n");
        EXPECT_EQ(s.dir.exists("prog.TM1"), library);
        if (library) {
            EXPECT_EQ(s.dir.read("prog.TM1"), tmp);
        }
    }
}

}  // namespace
}  // namespace tavoc::test
