// The outline scanner, keyword documentation and number values.
#include "lsp/outline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lsp/reference.h"
#include "lsp/values.h"

namespace tavoc::lsp {
namespace {

// Positions in the tests below are lines and columns of this text, counted from 0, so a line added
// here shifts them. The text mixes upper and lower case, puts END into a comment and a string,
// closes home with end_program and leaves tail without an end.
const char* kProgram =
    "#define Speed 0.5\n"
    "#include \"axes.hll\" ; the axes\n"
    "; #include \"commented.hll\"\n"
    "PLC_Program:\n"
    "    call(Blink) ; a call: not an END\n"
    "end\n"
    "home:\n"
    "    axmove(1, speed, 0, 2.0)\n"
    "    print(\"end home:\")\n"
    "end_program\n"
    "blink:\n"
    "    outp_on(2)\n"
    "    ret()\n"
    "end\n"
    "tail: var1 = 1\n";

TEST(LspSymbols, OutlineFindsProgramsDefinesAndIncludes) {
    Outline o = scan_outline(kProgram);
    ASSERT_EQ(o.programs.size(), 4u);
    // The source has PLC_Program; name holds it in lower case.
    EXPECT_EQ(o.programs[0].name, "plc_program");
    EXPECT_TRUE(o.programs[0].plc);
    EXPECT_EQ(o.programs[0].extent, (Range{{3, 0}, {5, 3}}));
    EXPECT_EQ(o.programs[1].written, "home");
    EXPECT_FALSE(o.programs[1].subroutine);
    EXPECT_EQ(o.programs[1].extent.end, (Position{9, 11}));  // the string's "end" is no END
    EXPECT_EQ(o.programs[2].name, "blink");
    EXPECT_TRUE(o.programs[2].subroutine);
    EXPECT_EQ(o.programs[2].label, (Range{{10, 0}, {10, 5}}));
    EXPECT_EQ(o.programs[3].extent.end, (Position{15, 0}));  // open to the end of the text
    ASSERT_EQ(o.defines.size(), 1u);
    EXPECT_EQ(o.defines[0].name, "speed");
    EXPECT_EQ(o.defines[0].replacement, "0.5");
    // The name alone: "#define " takes columns 0 to 7 and Speed 8 to 12, with the end exclusive.
    EXPECT_EQ(o.defines[0].range, (Range{{0, 8}, {0, 13}}));
    ASSERT_EQ(o.includes.size(), 1u);
    EXPECT_EQ(o.includes[0].file, "axes.hll");
    // The file name without its quotes, which stand at columns 9 and 18.
    EXPECT_EQ(o.includes[0].range, (Range{{1, 10}, {1, 18}}));
}

TEST(LspSymbols, OccurrencesSkipCommentsStringsAndLongerWords) {
    std::vector<Range> blink = word_occurrences(kProgram, "blink");
    // The call writes Blink, so matching ignores case. Four spaces and "call(" put the word at
    // column 9.
    EXPECT_EQ(blink, (std::vector<Range>{{{4, 9}, {4, 14}}, {{10, 0}, {10, 5}}}));
    EXPECT_EQ(word_occurrences(kProgram, "speed").size(), 2u);
    // speedy is a longer word, and the other two stand in a comment and a string.
    EXPECT_EQ(word_occurrences("x = speedy ; speed\n\"speed\"", "speed").size(), 0u);
}

TEST(LspSymbols, LineTokensFollowTheNumberRules) {
    std::string line = "axmove(1,-0.5,1e-3,0x1F,-.5) x-1 ;c";
    std::vector<std::string> numbers;
    for (const LineToken& t : line_tokens(line))
        if (t.kind == LineToken::number) numbers.push_back(line.substr(t.begin, t.end - t.begin));
    // A sign directly before the digits belongs to the number even after a word, as in x-1, while
    // the minus in 1e-3 is part of the exponent.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "-0.5", "1e-3", "0x1F", "-.5", "-1"}));
    // An unclosed string runs to the end of the line and takes the semicolon with it, so no
    // comment token follows.
    EXPECT_TRUE(line_tokens("\"unclosed ; string").size() == 1);
}

TEST(LspReference, KeywordsGetSyntaxAndDescription) {
    struct Case {
        const char* word;
        const char* syntax;
        const char* in_description;
    } cases[] = {
        {"delay", "delay(t)", "samples"},
        {"call", "call(label)", "subroutine"},
        {"axmove", "axmove(mask, acc, pos, vel, ...)", "acceleration"},
        {"linear_move_t", "linear_move_t(mask, P, T, ...)", "position and time"},
        {"pos_preset", "pos_preset(mask, value, ...)", "position"},
        {"start", "start(n)", "axis mask"},
        {"cpos3", "cpos3", "command position"},
        {"var77", "var77", "user variables"},
        {"reset", "reset(s, s)", "165"},
    };
    for (const Case& c : cases) {
        const KeywordDoc* d = keyword_doc(c.word);
        // Ends the test for a keyword without documentation, since d is dereferenced below.
        ASSERT_NE(d, nullptr) << c.word;
        EXPECT_EQ(d->syntax, c.syntax) << c.word;
        EXPECT_NE(d->description.find(c.in_description), std::string::npos)
            << c.word << ": " << d->description;
    }
    EXPECT_EQ(keyword_doc("nosuchword"), nullptr);
    // The "..." for further values is not a parameter itself, so it is left out.
    EXPECT_EQ(syntax_parameters("axmove(mask, acc, pos, vel, ...)"),
              (std::vector<std::string>{"mask", "acc", "pos", "vel"}));
    EXPECT_TRUE(syntax_parameters("cpos1").empty());
}

TEST(LspReference, EmbeddedCopyMatchesTheReference) {
    // Binary mode keeps the line ends as stored, for a comparison byte by byte.
    std::ifstream in(TAVOC_SOURCE_DIR "/docs/reference.md", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::stringstream ss;
    ss << in.rdbuf();
    // With EXPECT_TRUE a mismatch prints the message only, not both whole texts.
    EXPECT_TRUE(ss.str() == reference_text()) << "the build did not embed docs/reference.md anew";
}

TEST(LspValues, NumbersAsTheControllerReceivesThem) {
    // Arguments count from 0. axmove has the mask at 0 and then acc, pos and vel for each axis, so
    // argument 6 is the velocity of the second axis, and 2 x 65536 = 131072. A mask of 5 is binary
    // 101, which names axes 1 and 3.
    struct Case {
        const char* keyword;
        int argument;
        const char* number;
        const char* expected;
    } cases[] = {
        {"axmove", 3, "1.0", "velocity: the controller receives **65536**"},
        {"axmove", 1, "0.5", "acceleration: the controller receives **16384**"},
        {"axmove", 2, "-1000", "position: the controller receives **-1000**"},
        {"axmove", 6, "2", "velocity: the controller receives **131072**"},  // second axis
        {"axmove", 3, "0x10000", "receives **65536**"},                      // already scaled
        {"axmove", 3, "300", "out of range (error 9)"},
        {"axmove_t", 3, "100", "time: the controller receives **100**"},
        {"trq_limit", 1, "5", "voltage: the controller receives **16384**"},
        {"trq_limit", 1, "-10", "receives **32768**"},
        {"delay", 0, "2500", "time: the controller receives **2500**"},
        {"override", 0, "0.25", "receives **16384**"},
        {"linear", 5, "100", "time"},
        {"axmove", 0, "5", "axes 1, 3"},
        {"outp_on", 0, "3", "used as written, 3"},
        {"", -1, "0x1F", "`0x1F` = 31: used as written, 31"},
        {"axmove", 3, "1.", "no valid number"},
    };
    for (const Case& c : cases) {
        std::string got = describe_number(c.keyword, c.argument, c.number);
        EXPECT_NE(got.find(c.expected), std::string::npos)
            << c.keyword << " " << c.number << ": " << got;
    }
    EXPECT_DOUBLE_EQ(read_source_number("1.5e2").value, 150.0);
    // 1e37 and the number of 300 ones below would both fit a double, so ok asks for more than
    // that.
    EXPECT_FALSE(read_source_number("1e37").ok);
    EXPECT_FALSE(read_source_number("").ok);
    EXPECT_FALSE(read_source_number(std::string(300, '1')).ok);
}

}  // namespace
}  // namespace tavoc::lsp
