// The layout, case by case: what each kind of line becomes, and the lines
// that are kept exactly as written.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fmt/format.h"

namespace tavoc::test {
namespace {

// Returns only the text of the format result: whether the check ran, how many lines were kept and
// the messages are dropped. A line kept because of the check therefore looks the same here as one
// that needed no change. The default indent of 4 is the one the expected texts in the table are
// written for.
std::string formatted(const std::string& text, int indent = 4) {
    fmt::CheckSetup setup;
    setup.source = "prog.hll";
    // The file system starts empty on every call, so no case sees another's files, and the source
    // reaches the formatter only as `text`. An #include in a case names a file that is not there,
    // and a call such as jog has no macro library behind it.
    setup.files = std::make_shared<MemoryFileSystem>();
    fmt::FormatOptions options;
    options.indent = indent;
    return fmt::format_source(text, setup, options).text;
}

// `in` and `out` become std::string at the call and in the comparison, so a zero byte in either
// would cut the text short there.
struct Case {
    const char* what;
    const char* in;
    const char* out;
};

TEST(Layout, Cases) {
    // A \x escape takes in every hex digit after it, so the character that follows one must not be
    // 0-9 or a-f: "\xb5s" ends at the 's'. In the comment case, "var1 = 1" is one character
    // shorter than "var22 = 2" and so gets two blanks before its comment.
    const Case cases[] = {
        {"blocks, labels and end",
         "PLC_PROGRAM:\n\tIF(INP1_REG&1)\n  RUN_M_PROGRAM( cycle )\n\t\telse\nstop_all_m_program( "
         ")\n"
         "  endif\nEND\ncycle:\nwhile(var1<10)\nvar1=var1+1\n   wend\n end\n",
         "plc_program:\n    if (inp1_reg & 1)\n        run_m_program(cycle)\n    else\n"
         "        stop_all_m_program()\n    endif\nend\ncycle:\n    while (var1 < 10)\n"
         "        var1 = var1 + 1\n    wend\nend\n"},
        {"assignments: operators, signs and the minus read from the characters",
         "p:\nvar1=var2-5\nvar3 = - var4\nvar3=-var4\nvar5=~var6\nvar7=var8*-2\nvar9=var1^3\n"
         "table_p(var2)=var3\nvar4  =  table_v( 4 )\nend\n",
         "p:\n    var1 = var2 - 5\n    var3 = - var4\n    var3 = -var4\n    var5 = ~var6\n"
         "    var7 = var8 * -2\n    var9 = var1 ^ 3\n    table_p(var2) = var3\n"
         "    var4 = table_v(4)\nend\n"},
        {"conditions and commands",
         "p:\nwait_until(pos1>-5)\nif((var1==2)and(var2!=3))\nendif\naxmove (1 , 0.5 ,-200 , 2.0)\n"
         "delay( 25 )\nend\n",
         "p:\n    wait_until (pos1 > -5)\n    if ((var1 == 2) and (var2 != 3))\n    endif\n"
         "    axmove(1, 0.5, -200, 2.0)\n    delay(25)\nend\n"},
        {"case: keywords lower, strings, labels and defined names as written",
         "#define Speed 5\nMyProg:\nCPRINTSTR(\"Hello World\")\nVAR1=Speed\nCALL(MyProg)\nEND\n",
         "#define Speed 5\nMyProg:\n    cprintstr(\"Hello World\")\n    var1 = Speed\n"
         "    call(MyProg)\nend\n"},
        {"comments: a run aligned, lone ones one blank after the code, whole lines indented",
         "p:\n;about var1\nvar1=1   ;one\nvar22=2 ;two\n\nvar3=3           ;three\nend\n",
         "p:\n    ;about var1\n    var1 = 1  ;one\n    var22 = 2 ;two\n\n    var3 = 3 "
         ";three\nend\n"},
        {"blank lines: one at most, none at the start and the end",
         "\n\np:\n   \n\n\n var1=1\nend\n\n\n", "p:\n\n    var1 = 1\nend\n"},
        {"line ends kept line by line, no line end added at the end",
         "p:\r\n var1=1\r\n var2=2\nend", "p:\r\n    var1 = 1\r\n    var2 = 2\nend"},
        {"an unclosed parenthesis goes on one deeper",
         "p:\nlinear(3,0,0,\n10000,1.0)\nvar1=1\nend\n",
         "p:\n    linear(3, 0, 0,\n        10000, 1.0)\n    var1 = 1\nend\n"},
        {"macro calls and unknown words: only commas and parentheses",
         "p:\njog (1,a+1 ,  b-2)\nend\n", "p:\n    jog(1, a+1, b-2)\nend\n"},
        {"'|' next to a word a definition may rename stays as written",
         "#define M 4\np:\nvar1=var2|M\nvar3=var4|5\nend\n",
         "#define M 4\np:\n    var1 = var2|M\n    var3 = var4 | 5\nend\n"},
        {"kept exactly: directives, a ';' inside a string, control characters",
         "#DEFINE  A   1\n#include \"x.inc\"  ;x\np:\n cprintstr(\"a;b\")\n var1=1\xb5\n"
         "\tvar2=2 ; 5\xb5s\n var3\x01=1\nend\n",
         "#DEFINE  A   1\n#include \"x.inc\"  ;x\np:\n cprintstr(\"a;b\")\n    var1 = 1\xb5\n"
         "    var2 = 2 ; 5\xb5s\n var3\x01=1\nend\n"},
    };
    for (const Case& c : cases) {
        // All cases fail at the same EXPECT_EQ, so the trace names the one at fault; the loop then
        // goes on to the rest.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatted(c.in), c.out);
    }
}

TEST(Layout, IndentWidthAndLongLines) {
    // With a width of 2, the `if` one level deep gets 2 blanks and the assignment inside it gets
    // 4.
    EXPECT_EQ(formatted("p:\nif (var1 < 2)\nvar1=1\nendif\nend\n", 2),
              "p:\n  if (var1 < 2)\n    var1 = 1\n  endif\nend\n");
    // A line whose code is longer than a turbo piece stays as it is: blanks
    // added or removed would move where the pass cuts it.
    std::string long_line = " axmove(1,0.5,100,2.0)" + std::string(190, ' ') + "\n";
    // The code has 22 characters and the 190 blanks bring the line to 212: it is the trailing
    // blanks that make it long. Without them it would be laid out like the axmove line in the
    // table.
    std::string in = "p:\n" + long_line + "end\n";
    // The lines around it are already in their final layout, so input and output must match to the
    // last blank.
    EXPECT_EQ(formatted(in), in);
}

}  // namespace
}  // namespace tavoc::test
