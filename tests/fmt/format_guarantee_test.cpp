// The guarantee measured by the formatter itself: a line whose layout would
// change what the file compiles to is kept as written, a file that does not
// compile is checked line by line, and one that cannot be checked at all is
// left as it is.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fmt/format.h"
#include "fmt/guarantee_check.h"

namespace tavoc::test {
namespace {

struct Formatted {
    fmt::FormatResult result;
    std::shared_ptr<MemoryFileSystem> files;
};

Formatted format(const std::string& text,
                 std::vector<std::pair<std::string, std::string>> more = {},
                 fmt::FormatOptions options = {}) {
    Formatted f;
    f.files = std::make_shared<MemoryFileSystem>();
    for (auto& [name, content] : more) f.files->add(name, content);
    fmt::CheckSetup setup;
    setup.source = "prog.hll";
    setup.files = f.files;
    f.result = fmt::format_source(text, setup, options);
    return f;
}

bool mentions(const fmt::FormatResult& r, const std::string& what) {
    for (const std::string& m : r.messages)
        if (m.find(what) != std::string::npos) return true;
    return false;
}

TEST(FormatGuarantee, LineThatWouldMoveATurboDirectiveIsKept) {
    // The turbo pass reads a register test's mask as the third word from
    // "_reg" on: with blanks around '&' the mask of this line becomes 4
    // instead of none, and the directive before it changes.
    const std::string text =
        "plc_program:\nend\nwatch:\n  if (ferr_reg&4)\n  var1=1\n  endif\nend\n";
    Formatted f = format(text);
    EXPECT_EQ(f.result.text,
              "plc_program:\nend\nwatch:\n  if (ferr_reg&4)\n        var1 = 1\n    endif\nend\n");
    EXPECT_EQ(f.result.kept_lines, 1);
    EXPECT_TRUE(mentions(f.result, "1 line is kept as written"));
    EXPECT_EQ(guarantee_broken(f.files, "prog.hll", text, f.result.text), "");
    EXPECT_EQ(format(f.result.text).result.text, f.result.text);
}

TEST(FormatGuarantee, MacroCallsKeepTheirArguments) {
    // A library macro's arguments are the words between commas and
    // parentheses; the check compiles with the library and without it.
    const std::string lib = "#start_macro\nmove(a, b)\naxmove(1, 0.5, a, b)\n#end_macro\n";
    const std::string text = "plc_program:\nend\nm:\n move(100,2.0)\n move( 200 , 1.0 )\nend\n";
    Formatted f = format(text, {{"hll/system.lib", lib}});
    EXPECT_EQ(f.result.text,
              "plc_program:\nend\nm:\n    move(100, 2.0)\n    move(200, 1.0)\nend\n");
    EXPECT_EQ(f.result.kept_lines, 0);
    EXPECT_EQ(guarantee_broken(f.files, "prog.hll", text, f.result.text), "");
}

TEST(FormatGuarantee, FileThatStopsIsCheckedLineByLine) {
    // The include file is missing: the file compiles nowhere to its end, so
    // each line is checked in a program of its own.
    const std::string text =
        "#define V 2\n#include \"missing.inc\"\nplc_program:\n var1=V\n if (ferr_reg&4)\n "
        "endif\nend\n";
    Formatted f = format(text);
    EXPECT_TRUE(f.result.checked);
    EXPECT_TRUE(mentions(f.result, "checked line by line"));
    EXPECT_EQ(f.result.text,
              "#define V 2\n#include \"missing.inc\"\nplc_program:\n    var1 = V\n"
              " if (ferr_reg&4)\n    endif\nend\n");
    EXPECT_EQ(format(f.result.text).result.text, f.result.text);
}

TEST(FormatGuarantee, FileWithErrorsThatFinishesIsCheckedAsAWhole) {
    // Its diagnostics are compared with everything they say: the lines
    // around the error are laid out, and the file is not checked line by
    // line.
    const std::string text = "plc_program:\nend\nm:\n nosuch(1,2)\n var1=1\nend\n";
    Formatted f = format(text);
    EXPECT_FALSE(mentions(f.result, "line by line"));
    EXPECT_EQ(f.result.kept_lines, 0);
    EXPECT_EQ(f.result.text, "plc_program:\nend\nm:\n    nosuch(1, 2)\n    var1 = 1\nend\n");
    EXPECT_EQ(guarantee_broken(f.files, "prog.hll", text, f.result.text), "");
}

TEST(FormatGuarantee, FileThatReachesTheErrorLimitIsCheckedLineByLine) {
    std::string text = "plc_program:\nend\nm:\n";
    for (int i = 0; i < 1001; ++i) text += "nosuch(" + std::to_string(i) + ")\n";
    text += "var1=1\nend\n";
    Formatted f = format(text);
    EXPECT_TRUE(mentions(f.result, "it stops after 1001 errors"));
    EXPECT_NE(f.result.text.find("\n    var1 = 1\n"), std::string::npos);
}

TEST(FormatGuarantee, MoreLinesThanOneCheckProgramHoldsAreAllTaken) {
    // Checked line by line, the changed lines stand in programs of their
    // own, a new one after every line that may end one: more such lines than
    // the program table holds are checked in parts, and every one is taken.
    std::string text = "#include \"missing.inc\"\n";
    std::string want = text;
    for (int p = 1; p <= 60; ++p) {
        const std::string n = std::to_string(p);
        text += "m" + n + ":\nif (var1>" + n + ")\nvar2=var2+" + n +
                "\nendif\nwhile (var3<2)\nvar3=var3+1\nwend\nend\n";
        want += "m" + n + ":\n    if (var1 > " + n + ")\n        var2 = var2 + " + n +
                "\n    endif\n    while (var3 < 2)\n        var3 = var3 + 1\n    wend\nend\n";
    }
    text += "plc_program:\nend\n";
    want += "plc_program:\nend\n";
    Formatted f = format(text);
    EXPECT_TRUE(mentions(f.result, "checked line by line"));
    EXPECT_EQ(f.result.kept_lines, 0);
    EXPECT_EQ(f.result.text, want);
}

TEST(FormatGuarantee, FileThatCannotBeCheckedIsLeftAsItIs) {
    // An illegal definition stops every compilation before a line is read.
    const std::string text = "#define A 1 ;why\nplc_program:\n var1=A\nend\n";
    Formatted f = format(text);
    EXPECT_FALSE(f.result.checked);
    EXPECT_FALSE(f.result.changed);
    EXPECT_EQ(f.result.text, text);
    EXPECT_TRUE(mentions(f.result, "left as it is"));
}

TEST(FormatGuarantee, RangeChangesOnlyItsLines) {
    const std::string text = "p:\nvar1=1\n\n\nvar2=2\nvar3=3\nend\n";
    fmt::FormatOptions range;
    range.first_line = 2;
    range.last_line = 4;
    Formatted f = format(text, {}, range);
    EXPECT_EQ(f.result.text, "p:\nvar1=1\n\n    var2 = 2\nvar3=3\nend\n");
}

}  // namespace
}  // namespace tavoc::test
