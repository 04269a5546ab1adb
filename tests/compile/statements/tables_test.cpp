// Cam and cubic-spline table statements: statement text -> record words or
// the error the statement reports.
#include <gtest/gtest.h>

#include <string>

#include "support/text_input.h"

namespace tavoc::test {
namespace {

// cubic_rate accepts 5 to 511 and answers a bad value or a wrong kind of operand with its own
// error 75, where table_sel uses 9 and 29. Its second word is the variable flag. table_sel takes
// one number from 1 to 4 for each axis bit: 3.9 is cut to 3, but 0.5 is below 1 and fails.
TEST(TableStatements, RateAndSelection) {
    expect_commands({
        {"cubic_rate(5)", {161, 0, 5}},
        {"cubic_rate(511)", {161, 0, 511}},
        {"cubic_rate(var9)", {161, 1, 8}},
        {"cubic_rate(4)", {}, 75},
        {"cubic_rate(512)", {}, 75},
        {"cubic_rate(511.5)", {}, 75},
        {"cubic_rate(cpos1)", {}, 75},
        {"cubic_rate(5, 6)", {}, 11},
        {"table_sel(10, 2, 3)", {162, 10, 2, 3}},
        {"table_sel(1, 3.9)", {162, 1, 3}},
        {"table_sel(1, 5)", {}, 9},
        {"table_sel(1, 0.5)", {}, 9},
        {"table_sel(3, 1)", {}, 27},
        {"table_sel(3, 1, 2, 3)", {}, 28},
        {"table_sel(15, 1, 2, 3, 4, 1)", {}, 28},
        {"table_sel(1, var1)", {}, 29},
    });
}

// The first argument is the master, a single axis, and the second the mask of slaves, which must
// not share a bit with it: cam(1, 3, ...) gives error 70. cam takes two values for each slave.
// cam_pos takes three, the first in two words, so -1 becomes 0xFFFF, 0xFFFF. cam_probe stores its
// input, 1 or 2, ahead of the variable mask, so var2 as the second value after it gives mask 2.
TEST(TableStatements, CamCouplings) {
    expect_commands({
        {"cam(1, 6, 10, 20, 30, 40)", {164, 1, 6, 0, 10, 20, 30, 40}},
        {"cam(2, 1, var1, 32767)", {164, 2, 1, 1, 0, 32767}},
        // Bits above 3 select no axis but still must not clash.
        {"cam(17, 2, 1, 2)", {164, 17, 2, 0, 1, 2}},
        {"cam(17, 18, 1, 2)", {}, 70},
        {"cam(3, 4, 1, 2)", {}, 69},
        {"cam(0, 2, 1, 2)", {}, 69},
        {"cam(var1, 2, 1, 2)", {}, 31},
        {"cam(1, 3, 1, 2)", {}, 70},
        {"cam(1, var1, 1, 2)", {}, 70},
        {"cam(1 2)", {}, 30},
        {"cam(1, 2, 5)", {}, 27},
        {"cam(1, 16, 1, 2)", {}, 28},
        {"cam(1, 14, 1, 2, 3, 4, 5, 6, 7)", {}, 28},
        {"cam(2, 1, var1, 32768)", {}, 9},
        {"cam(2, 1, cpos1, 1)", {}, 29},
        {"cam_pos(2, 1, -1, 5, var4)", {165, 2, 1, 4, 0xFFFF, 0xFFFF, 5, 3}},
        {"cam_pos(2, 1, 2147483647, 0, 32767)", {165, 2, 1, 0, 0xFFFF, 0x7FFF, 0, 32767}},
        {"cam_pos(2, 1, 5, 6)", {}, 27},
        {"cam_pos(2, 1, 1, -1, 0)", {}, 9},
        {"cam_pos(1, 14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", {}, 28},
        {"cam_probe(4, 1, 2, 1, var2)", {166, 4, 1, 2, 2, 1, 1}},
        {"cam_probe(4, 1, 1.5, 1, 2)", {166, 4, 1, 1, 0, 1, 2}},
        {"cam_probe(4, 1, 3, 1, 2)", {}, 31},
        {"cam_probe(4, 1, var1, 1, 2)", {}, 31},
        {"cam_probe(4, 1 2, 1, 2)", {}, 30},
        {"cam_probe(4, 1, 1, 1)", {}, 27},
    });
}

// Scales are stored times 16384 as two bytes: -2 gives 0x8000, bytes 0, 128, and 1.99999 is cut to
// 32767, bytes 255, 127. A scale of 2 would be 32768 and does not fit. Positions are four bytes,
// low first: 70000 is 0x11170, so 112, 17, 1, 0.
TEST(TableStatements, CubicScale) {
    expect_commands({
        {"cubic_scale(1, -2, 70000)", {176, 1, 0, 0, 128, 112, 17, 1, 0}},
        {"cubic_scale(1, 1.99999, -1)", {176, 1, 0, 255, 127, 255, 255, 255, 255}},
        {"cubic_scale(3, var1, var2, -0.5, 5)", {176, 3, 3, 0, 1, 0, 224, 5, 0, 0, 0}},
        {"cubic_scale(1, 2, 0)", {}, 76},
        {"cubic_scale(1, -2.1, 0)", {}, 76},
        {"cubic_scale(1, 0, 2147483648)", {}, 9},
        {"cubic_scale(1, cpos1, 1)", {}, 29},
        // Lengths are counted in words: a scale is 2 (or 1 for a variable),
        // a position 4 (or 1).
        {"cubic_scale(1, 1)", {}, 27},
        {"cubic_scale(1, var1)", {}, 27},
        {"cubic_scale(0, var1)", {}, 27},
        {"cubic_scale(0, 1)", {}, 28},
        {"cubic_scale(1, 1, 2, 1)", {}, 28},
        {"cubic_scale(1, 0, var1, var2)", {}, 28},
        {"cubic_scale(15, 1, 1, 1, 1, 1, 1, 1, 1, 1)", {}, 28},
    });
}

// Both statements have a fixed number of values and no axis mask, so the variable mask follows the
// code. cam_point stores three single words and then two pairs; var1 in fifth place gives mask 16.
// Its second value has no range error at 70000 and keeps the low word, 4464.
TEST(TableStatements, CubicIntAndCamPoint) {
    expect_commands({
        {"cubic_int(2000, 0, 32767, 255)", {177, 0, 2000, 0, 32767, 255}},
        {"cubic_int(var1, 1, var3, 1)", {177, 5, 0, 1, 2, 1}},
        {"cubic_int(2001, 0, 0, 1)", {}, 76},
        {"cubic_int(1, 2001, 0, 1)", {}, 76},
        {"cubic_int(0, 0, 32768, 1)", {}, 9},
        {"cubic_int(10, 10, 0, 0)", {}, 9},
        {"cubic_int(0, 0, 0, 256)", {}, 9},
        {"cubic_int(1, cpos1, 3, 4)", {}, 1},
        {"cubic_int(1, 2, 3)", {}, 27},
        {"cubic_int(1, 2, 3, 4, 5)", {}, 28},
        {"cubic_int(1, 2, 3, 4, var5)", {}, 28},
        {"cam_point(1, 2, 3, 65536, var1)", {179, 16, 1, 2, 3, 0, 1, 0}},
        {"cam_point(-1, 70000, var1, -1, 2147483647)",
         {179, 4, 0xFFFF, 4464, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0x7FFF}},
        {"cam_point(1, 2, 3, 4)", {}, 27},
        {"cam_point(1, 2, 3, 4, 5, 6)", {}, 28},
        {"cam_point(1, 2, 3, 4, 5, var6)", {}, 28},
        {"cam_point(cpos1, 2, 3, 4, 5)", {}, 29},
        {"cam_point(1 2)", {}, 30},
    });
}

// Lists of variables have no length limit while they are read; they must
// end in error 28 without writing past the record.
TEST(TableStatements, LongVariableListsStayInsideTheRecord) {
    // The heads cover three kinds of list: counted in words, fixed in number, and one value for
    // each axis.
    for (const char* head : {"cubic_scale(1", "cubic_int(var1", "velmode(1"}) {
        std::string text = head;
        // The line breaks come after a comma, so each statement runs on over several source lines.
        for (int i = 0; i < 150; ++i) text += (i % 10 == 9) ? ",\nvar2" : ", var2";
        text += ")";
        // The text is built at run time, so compile_command is called directly and not through a
        // table.
        EXPECT_EQ(compile_command(text).error, 28) << head;
    }
}

}  // namespace
}  // namespace tavoc::test
