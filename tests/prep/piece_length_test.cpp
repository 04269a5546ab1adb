// Lines of exactly the length of a piece (255 characters, 199 in the turbo
// pass) are read as one piece together with their line feed, in every stage
// that reads pieces: nothing of the line end is left over as a line of its
// own.
#include <gtest/gtest.h>

#include <string>

#include "prep/stages.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

// `text` padded with blanks to `length` characters.
std::string padded(const std::string& text, size_t length) {
    // The text must not be longer than the length asked for: the unsigned difference would wrap to
    // a huge count and the string constructor would throw.
    return text + std::string(length - text.size(), ' ');
}

TEST(PieceLength, MacroHeaderAndCallLineOfAFullPiece) {
    Stages s;
    // The line feed after the 255 characters must go with the header; left over, it would become
    // an empty first line of the body. After the call line it would show as an empty line before
    // end.
    s.dir.write("hll/system.lib",
                "#start_macro\n" + padded("m(n)", 255) + "\nstart(n)\n#end_macro\n");
    EXPECT_EQ(s.run(padded("m(5)", 255) + "\nend\n", Upto::Macros), "start(5)\nend\n");
}

TEST(PieceLength, SplitLineOfAFullPieceIsFollowedByTheNextLine) {
    Stages s;
    // The generated steps carry none of the padding, and no empty line may stand before end.
    std::string line = padded("var1 = var2 + var3 * var4", 255);
    EXPECT_EQ(s.run(line + "\nend\n", Upto::Split),
              "var121 = var3 * var4\nvar122 = var2 + var121\nvar1 = var122\nend\n");
}

TEST(PieceLength, DefineWithTrailingBlanksUpToAFullPieceIsIllegal) {
    Stages s;
    std::string line = padded("#define aa 1", 255);
    s.run(line + "\noffset(aa)\n", Upto::Defines);
    EXPECT_TRUE(s.stopped);
    // rfind with position 0 matches only at the start of the log, so what follows the message is
    // left open.
    EXPECT_EQ(s.log().rfind("\n" + line + "\nERROR: Illegal #define statement\n", 0), 0u)
        << s.log();
}

TEST(PieceLength, MalformedIncludeAfterAFullPieceNamesItsOwnLine) {
    Stages s;
    // The faulty line is the second; a line feed counted as a line of its own would make the
    // message say 003.
    s.run(padded("offset(1)", 255) + "\n#include \"a\nend\n", Upto::Includes);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.log(),
              " \n #include \"a\n\n ERROR: Fatal Error line 002.  Unable to do #include\n\n");
}

TEST(PieceLength, TurboLabelLineOfAFullPieceEndsBeforeItsDirective) {
    Stages s;
    std::string label = padded("main:", 199);
    // The directive brings its own leading line feed, so exactly one empty line is right here; a
    // second one would be left over from the label.
    EXPECT_EQ(s.turbo(label + "\nvar1 = pos1\nend\n"),
              label + "\n\nturbo(1, 0x0)\nvar1 = pos1\nend\n");
}

TEST(PieceLength, CompilePassListsAndEchoesAFullPieceWithItsLineEnd) {
    WorkDir dir;
    const std::string good = padded("offset(1)", 255);
    // One accepted and one rejected line, since the listing puts code words under the first but a
    // caret and a message under the second.
    const std::string bad = padded("bogus", 255);
    dir.write("prog.hll", good + "\n" + bad + "\nplc_program:\nend\n");
    dir.compile("prog");
    const std::string listing = dir.listing("prog.LST");
    const std::string lines = "   1    1: " + good + "\n" +
                              "    $0001\n     0005\n     0002\n     005F\n     0001\n"
                              "   2    2: " +
                              bad + "\n" +
                              "          ^\n ***ERROR: Invalid identifier.\n\n"
                              "   3    2: plc_program:\n"
                              "   4    2: end\n";
    EXPECT_NE(listing.find(lines), std::string::npos) << listing;
    const std::string log = dir.read("WINDOWS.TXT");
    EXPECT_NE(log.find("\n     " + bad + "\n    ^\n ***ERROR: Invalid identifier.\n"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace tavoc::test
