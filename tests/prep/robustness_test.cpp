// Hostile and large sources through every preparation stage.
#include <gtest/gtest.h>

#include <string>

#include "prep/stages.h"

namespace tavoc::test {
namespace {

TEST(PrepRobustness, LongLinesNulBytesAndHighBytesPassThrough) {
    // k is a define, so the run of 100000 k's below also shows that only whole words are replaced:
    // it has to come out unchanged.
    std::string src = "#define k 7\nplc_program:\n";
    src += "  var1 = " + std::string(100000, 'k') + "\n";
    // The explicit length of 19 keeps the text behind the NUL; built from the bare literal, the
    // string would end there.
    src += std::string("  var2 = k\0+ k * k\n", 19);
    src += "  print \"\xE9t\xE9 \xFF\" ; \x80\n";
    src += "  var3 = var4 + var5 * " + std::string(300, '(') + "var6\n";
    src += "end\n";
    Stages s;
    s.dir.write("hll/system.lib", std::string("#start_macro\nm(a)\nx\0a\n#end_macro\n", 31));
    std::string tmp = s.run(src);
    EXPECT_FALSE(s.stopped) << s.log();
    EXPECT_NE(tmp.find("  var1 = " + std::string(100000, 'k') + "\n"), std::string::npos);
    EXPECT_NE(tmp.find('\0'), std::string::npos);
    // The comment with the byte 0x80 is dropped, but the blank before its ';' stays.
    EXPECT_NE(tmp.find("  print \"\xE9t\xE9 \xFF\" \n"), std::string::npos);
    // The turbo output starts at the program header, so the #define line in front of it is not
    // passed on.
    EXPECT_EQ(s.turbo(tmp).substr(0, 27), "plc_program:\n\nturbo_on()\n  ");
}

TEST(PrepRobustness, MillionLineSourceStreams) {
    std::string src = "#define speed 100\nplc_program:\n";
    src.reserve(40u * 1000000u);
    for (int i = 0; i < 250000; ++i)
        src +=
            "  var1 = var2 + var3 * speed\n"
            "  if (pos1 > speed)\n"
            "  jog(1, 2)\n"
            "  endif\n";
    src += "end\n";
    Stages s;
    s.dir.write("hll/system.lib", "#start_macro\njog(ax, d)\n  var5 = ax\n#end_macro\n");
    std::string tmp = s.run(src);
    std::string trb = s.turbo(tmp);
    EXPECT_FALSE(s.stopped);
    // Each group shows three stages: speed becomes 100, jog(1, 2) becomes its body with ax = 1,
    // and the sum is split with its product first. The helper variables start again at var121 for
    // every statement.
    std::string expected = "#define speed 100\nplc_program:\n";
    for (int i = 0; i < 250000; ++i)
        expected +=
            "  var121 = var3 * 100\n  var122 = var2 + var121\n  var1 = var122\n"
            "  if (pos1 > 100)\n  var5 = 1\n  endif\n";
    // The 4 extra bytes are "end" and its line break.
    ASSERT_EQ(tmp.size(), expected.size() + 4);
    EXPECT_EQ(tmp.substr(0, 300), expected.substr(0, 300));
    // Compared as a truth value, so that a mismatch does not print megabytes of text; the 300
    // bytes above show where the two begin to differ.
    EXPECT_TRUE(tmp == expected + "end\n");
    EXPECT_GT(trb.size(), tmp.size());
}

}  // namespace
}  // namespace tavoc::test
