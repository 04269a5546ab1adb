// The echo of a source line in the listing and above a diagnostic in the
// log: the line as read, NUL bytes included (the compile pass reads past
// them, so the listing must not hide what it compiles), and at the end of
// the input the line read last. A caret at a token counts every character
// of the token as written, a NUL byte among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "pipeline/compile.h"
#include "prep/stages.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

using namespace std::string_literals;

TEST(Echo, LineWithANulByteIsEchoedWhole) {
    WorkDir dir;
    dir.write("prog.hll", "start(1) \0 start(2)\nplc_program:\nend\n"s);
    dir.compile("prog");
    std::string listing = dir.listing("prog.LST");
    EXPECT_NE(listing.find("   1    1: start(1) \0 start(2)\n"
                           "    $0001\n     0005\n     0002\n     006D\n     0001\n"
                           "                   ^\n ***ERROR: Invalid identifier.\n\n"
                           "   2    2: plc_program:\n"s),
              std::string::npos)
        << listing;
    std::string log = dir.read("WINDOWS.TXT");
    EXPECT_NE(
        log.find("\n     start(1) \0 start(2)\n             ^\n ***ERROR: Invalid identifier.\n"s),
        std::string::npos)
        << log;
    // The statement a collected record names (the report's).
    CompileRequest req;
    req.source = dir.path() + "/prog.hll";
    req.write_outputs = false;
    req.collect_records = true;
    CompileResult res = compile(req);
    auto first = std::find_if(res.records.begin(), res.records.end(),
                              [](const RecordInfo& r) { return r.line == 1; });
    ASSERT_NE(first, res.records.end());
    EXPECT_EQ(first->statement, "start(1) \0 start(2)"s);
}

// Error 16 at the NUL, then error 1 at the token that holds it; a string
// whose text holds a NUL (its length counts all five characters).
TEST(Echo, CaretsAtTokensHoldingANul) {
    WorkDir dir;
    dir.write("prog.hll", "plc_program:\ndelay(\0)\ndelay(\"ab\0cd\")\nend\n"s);
    dir.compile("prog");
    const std::string log = dir.read("WINDOWS.TXT");
    const std::string listing = dir.listing("prog.LST");
    const std::string errors[] = {
        "Invalid identifier",  // the NUL itself
        "Syntax error",        // the token of that NUL
        "Syntax error",        // the string "ab<NUL>cd"
    };
    const int log_blanks[] = {10, 11, 13};
    const int listing_blanks[] = {16, 17, 19};
    size_t in_log = 0, in_listing = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::string tail = "^\n ***ERROR: " + errors[i] + ".\n";
        std::string log_caret = "\n" + std::string(static_cast<size_t>(log_blanks[i]), ' ') + tail;
        std::string list_caret =
            "\n" + std::string(static_cast<size_t>(listing_blanks[i]), ' ') + tail;
        in_log = log.find(log_caret, in_log);
        in_listing = listing.find(list_caret, in_listing);
        ASSERT_NE(in_log, std::string::npos) << log;
        ASSERT_NE(in_listing, std::string::npos) << listing;
        ++in_log;
        ++in_listing;
    }
    EXPECT_NE(log.find("\n     delay(\"ab\0cd\")\n"s), std::string::npos);

    // The same places as data (what the gcc form prints): where the same
    // program has a letter in place of the NUL.
    auto places = [&](const std::string& source) {
        dir.write("prog.hll", source);
        CompileRequest req;
        req.source = dir.path() + "/prog.hll";
        req.write_outputs = false;
        std::vector<std::array<int, 3>> out;
        for (const Diagnostic& d : compile(req).diagnostics)
            out.push_back({d.line, d.column, d.end_column});
        return out;
    };
    const auto with_nul = places("plc_program:\ndelay(\0)\ndelay(\"ab\0cd\")\nend\n"s);
    EXPECT_EQ(with_nul.size(), 3u);
    EXPECT_EQ(with_nul, places("plc_program:\ndelay(x)\ndelay(\"abxcd\")\nend\n"));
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

TEST(Echo, PreparationMessagesEchoTheLineWhole) {
    struct Case {
        std::string source;
        Upto stage;
        std::string log_start;
    };
    const Case cases[] = {
        {"#include \"a\0b\nend\n"s, Upto::Includes,
         " \n #include \"a\0b\n\n ERROR: Fatal Error line 001."s},
        {"#define a 1 \0x\nend\n"s, Upto::Defines, "\n#define a 1 \0x\nERROR: Illegal #define"s},
        {"x=1\n#define a\0 1\n"s, Upto::Defines, "#define a\0 1\n\nERROR: All #define statements"s},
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
