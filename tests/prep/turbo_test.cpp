// Turbo pass: directive lines naming the fast registers each program reads.
#include <gtest/gtest.h>

#include <string>

#include "prep/stages.h"

namespace tavoc::test {
namespace {

TEST(Turbo, DirectiveStandsBeforeThePendingLines) {
    Stages s;
    EXPECT_EQ(s.turbo("prog1: ; first\n"
                      "  var1 = 5\n"
                      "  if (pos1 > 1000)\n"
                      "    delay(10) ; Wait\n"
                      "  endif\n"
                      "end\n"
                      "\n"
                      "; between programs\n"
                      "prog2:\n"
                      "  var2 = 1\n"),
              "prog1: \n"
              "\nturbo(1, 0x0)\n"
              "  var1 = 5\n  if (pos1 > 1000)\n    delay(10) ; wait\n  endif\nend\n"
              // A program without an end line loses its pending lines.
              "prog2:\n");
}

TEST(Turbo, RegistersOfThePlcProgram) {
    Stages s;
    EXPECT_EQ(s.turbo("plc_program:\n"
                      "  if (pos2 > 0)\n"
                      "  endif\n"
                      "  var1 = pos2\n"
                      "  var1 = probe_pos3\n"
                      "  call sub1\n"
                      "  var1 = pos2\n"
                      "  if (ferr_reg & 0x4)\n"
                      "  endif\n"
                      "  if (posbrk_reg & 3)\n"
                      "  endif\n"
                      "  var1 = err2 + vel4\n"
                      "  var1 = cvel1\n"
                      "end\n"),
              "plc_program:\n\nturbo_on()\n"
              "\nturbo(0, 0x1)\n  if (pos2 > 0)\n  endif\n"
              // Same register: no directive, and the line waits for the next copy.
              "\nturbo(0, 0xe)\n  var1 = pos2\n  var1 = probe_pos3\n"
              "  call sub1\n"
              "\nturbo(0, 0x1)\n  var1 = pos2\n"
              "\nturbo(0, 0x6)\n  if (ferr_reg & 0x4)\n  endif\n"
              "\nturbo(0, 0x7f)\n  if (posbrk_reg & 3)\n  endif\n"
              "\nturbo(0, 0x5)\n  var1 = err2 + vel4\n"
              "  var1 = cvel1\nend\n");
}

TEST(Turbo, TabsSeparateTheWordsBeforeARegisterMask) {
    Stages s;
    EXPECT_EQ(s.turbo("plc_program:\n"
                      "  if (ferr_reg &\t4)\n"
                      "  endif\n"
                      "  if (posbrk_reg\t&\t\t0x8)\n"
                      "end\n"),
              "plc_program:\n\nturbo_on()\n"
              "\nturbo(0, 0x6)\n  if (ferr_reg &\t4)\n  endif\n"
              "\nturbo(0, 0x3)\n  if (posbrk_reg\t&\t\t0x8)\nend\n");
}

TEST(Turbo, BlocksRestoreTheRegisterOfTheirOpeningLine) {
    Stages s;
    EXPECT_EQ(s.turbo("p:\n"
                      "  while (pos1 > 0)\n"
                      "    var1 = pos3\n"
                      "  wend\n"
                      "  if (pos4 > 0)\n"
                      "    var1 = pos2\n"
                      "  else\n"
                      "  endif\n"
                      "end\n"),
              "p:\n"
              "\nturbo(1, 0x0)\n  while (pos1 > 0)\n"
              "\nturbo(1, 0x2)\n    var1 = pos3\n"
              "\nturbo(1, 0x0)\n  wend\n"
              "\nturbo(1, 0x3)\n  if (pos4 > 0)\n"
              "\nturbo(1, 0x1)\n    var1 = pos2\n  else\n  endif\n"
              "end\n");
}

TEST(Turbo, UnbalancedAndDeepBlocksAreHarmless) {
    // Stray closers pop nothing; beyond 30 levels the innermost ones are kept.
    std::string src = "p:\n  endif\n  wend\n  else\n";
    std::string expected = "p:\n  endif\n  wend\n  else\n";
    for (int i = 0; i < 40; ++i) {
        src += "  pos_shift(1)\n";  // holds the letters "if": opens a block never closed
        expected += "  pos_shift(1)\n";
    }
    src += "  if (pos3 > 0)\n    var1 = pos1\n  endif\n  var1 = pos3\nend\n";
    expected +=
        "\nturbo(1, 0x2)\n  if (pos3 > 0)\n"
        "\nturbo(1, 0x0)\n    var1 = pos1\n  endif\n"
        // The endif brought back the register of its if line: no directive.
        "  var1 = pos3\nend\n";
    Stages s;
    EXPECT_EQ(s.turbo(src), expected);
}

TEST(Turbo, LongRunsOfPendingLinesKeepTheirOrder) {
    // Some megabytes of lines that need no directive, held back until the
    // line after them: in order and lower-cased, whatever the run's length;
    // the lines after a program's end are still passed over.
    std::string run, lowered;
    for (int i = 0; i < 60000; ++i) {
        std::string line = "  VAR" + std::to_string(i % 100) + " = " + std::to_string(i) +
                           " ; Padding To Make The Run Long\n";
        run += line;
        for (char& c : line) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        lowered += line;
    }
    Stages s;
    EXPECT_EQ(s.turbo("p:\n" + run + "  if (pos2 > 0)\n  endif\n" + run + "end\n" + run + "q:\n" +
                      run + "  call sub1\nend\n"),
              "p:\n\nturbo(1, 0x1)\n" + lowered + "  if (pos2 > 0)\n  endif\n" + lowered +
                  "end\nq:\n" + lowered + "  call sub1\nend\n");
}

}  // namespace
}  // namespace tavoc::test
