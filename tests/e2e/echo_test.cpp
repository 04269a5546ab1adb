// The echo of a source line in the listing and above a diagnostic in the
// log: the line as read, cut at a NUL byte but always with its line end, and
// at the end of the input the line read last.
#include <gtest/gtest.h>

#include <string>

#include "prep/stages.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

using namespace std::string_literals;

TEST(Echo, LineWithANulByteKeepsItsLineEnd) {
    WorkDir dir;
    dir.write("prog.hll", "offset(4)\0\noffset(1)\nplc_program:\nend\n"s);
    dir.compile("prog");
    std::string listing = dir.listing("prog.LST");
    EXPECT_NE(listing.find("   1    1: offset(4)\n"
                           "    $0001\n     0005\n     0002\n     005F\n     0004\n"
                           "                   ^\n ***ERROR: Invalid identifier.\n\n"
                           "   2    2: offset(1)\n"),
              std::string::npos)
        << listing;
    std::string log = dir.read("WINDOWS.TXT");
    EXPECT_NE(log.find("\n     offset(4)\n             ^\n ***ERROR: Invalid identifier.\n"),
              std::string::npos)
        << log;
}

TEST(Echo, EndOfInputEchoesTheLastLineRead) {
    // The ")" check meets the end of the input; the last line has no line
    // feed, so the caret follows on the same line.
    WorkDir dir;
    dir.write("prog.hll", "plc_program:\nend\nstart(2");
    dir.compile("prog");
    std::string log = dir.read("WINDOWS.TXT");
    EXPECT_NE(log.find("\n     start(2           ^\n ***ERROR: Syntax Error: missing ) .\n"),
              std::string::npos)
        << log;
    std::string listing = dir.listing("prog.LST");
    EXPECT_NE(listing.find("   3    2: start(2                 ^\n"
                           " ***ERROR: Syntax Error: missing ) .\n"),
              std::string::npos)
        << listing;
}

TEST(Echo, PreparationMessagesCutAtANulByteKeepTheLineEnd) {
    struct Case {
        std::string source;
        Upto stage;
        std::string log_start;
    };
    const Case cases[] = {
        {"#include \"a\0b\nend\n"s, Upto::Includes,
         " \n #include \"a\n\n ERROR: Fatal Error line 001."},
        {"#define a 1 \0x\nend\n"s, Upto::Defines, "\n#define a 1 \nERROR: Illegal #define"},
        {"x=1\n#define a\0 1\n"s, Upto::Defines, "#define a\n\nERROR: All #define statements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log_start);
        Stages s;
        s.run(c.source, c.stage);
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.log().rfind(c.log_start, 0), 0u) << s.log();
    }
}

}  // namespace
}  // namespace tavoc::test
