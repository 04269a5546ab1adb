// #include expansion.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "prep/stages.h"

namespace tavoc::test {
namespace {

// A directive's text after the name stays behind it: a directive in mid-line is moved to a line of
// its own, the file's text follows, and then comes the rest of the source line. So "x=1 #include"
// gives "x=1 " and a line break first, while the directive in b.inc already starts a line and gets
// none.
TEST(Include, DirectivesAreExpandedInPlaceAndCommentsRespected) {
    Stages s;
    s.dir.write("a.inc", "A1\nA2\n");
    s.dir.write("b.inc", "B1\n#include \"a.inc\"\n");
    // The file is written as AXES.INC but included as axes.inc, so the look-up must bear a
    // difference in case.
    s.dir.write("AXES.INC", "AX\n");
    std::string tmp = s.run(
        "x=1 #include \"a.inc\" #include \"b.inc\"\n"
        "y=2 ; #include \"a.inc\"\n"
        "#INCLUDE \"axes.inc\" ; #include \"a.inc\"\n"
        "last",
        Upto::Includes);
    EXPECT_FALSE(s.stopped);
    EXPECT_EQ(tmp,
              "x=1 \n"
              "#include \"a.inc\"\nA1\nA2\n"
              " \n"
              "#include \"b.inc\"\nB1\n#include \"a.inc\"\nA1\nA2\n\n\n"
              "y=2 ; #include \"a.inc\"\n"
              "#INCLUDE \"axes.inc\"\nAX\n ; #include \"a.inc\"\n"
              "last");
}

// The ';' lies more than 300 bytes before the directive. A stage that takes a long line in pieces
// must remember the open comment from one piece to the next, or it would expand the directive;
// here the output has to equal the input.
TEST(Include, CommentGoesOnInLaterPiecesOfALongLine) {
    Stages s;
    s.dir.write("a.inc", "A\n");
    std::string line = "x=1 ;" + std::string(300, 'c') + " #include \"a.inc\"\n";
    EXPECT_EQ(s.run(line, Upto::Includes), line);
}

struct FailCase {
    const char* name;
    const char* source;
    const char* inc;  // contents of inc.hll
    const char* log;
};

TEST(Include, FailuresLogAndStop) {
    const FailCase cases[] = {
        {"unclosed quote in main file", "a\nb\n#include \"inc.hll\nc\n", "",
         " \n #include \"inc.hll\n\n ERROR: Fatal Error line 003.  Unable to do #include\n\n"},
        {"no quote in included file", "#include \"inc.hll\"\n", "#include inc\n",
         " \n #include inc\n\n ERROR: Fatal Error in inc.hll. Unable to do #include \n\n"},
        {"missing file", "#include \"none.hll\"\n", "",
         "\n ERROR: Unable to open INCLUDE FILE none.hll! \n\n"},
        {"directory", "#include \"sub\"\n", "", "\n ERROR: Unable to open INCLUDE FILE sub! \n\n"},
        {"self", "#include \"inc.hll\"\n", "x\n#include \"inc.hll\"\n",
         "\n ERROR: INCLUDE FILE inc.hll includes itself (it is already being included from "
         "inc.hll)!\n\n"},
        {"main source", "#include \"inc.hll\"\n", "#include \"prog.hll\"\n",
         "\n ERROR: INCLUDE FILE prog.hll includes itself (it is already being included from "
         "inc.hll)!\n\n"},
        {"listing", "#include \"PROG.lst\"\n", "",
         "\n ERROR: INCLUDE FILE PROG.lst is the compiler's working file prog.LST and cannot be "
         "included!\n\n"},
        {"temporary file", "#include \"prog.TMP\"\n", "",
         "\n ERROR: INCLUDE FILE prog.TMP is the compiler's working file prog.TMP and cannot be "
         "included!\n\n"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stages s;
        // inc.hll is written for every case, even those whose source never names it.
        s.dir.write("inc.hll", c.inc);
        // Writing a file below sub makes sub a directory, which the "directory" case then tries to
        // include.
        s.dir.write("sub/x", "");
        s.run(c.source, Upto::Includes);
        EXPECT_TRUE(s.stopped);
        // The whole log is compared. A bad directive in the main source is reported by line, here
        // the third as 003, while one inside an included file is reported by that file's name.
        EXPECT_EQ(s.log(), c.log);
        EXPECT_EQ(s.dir.markers(), "EO");
    }
}

// The cycle shows only at the directive in b.inc, so the message names b.inc as the includer and
// not prog.hll, where a.inc was first included.
TEST(Include, IndirectCycleStops) {
    Stages s;
    s.dir.write("a.inc", "#include \"b.inc\"\n");
    s.dir.write("b.inc", "#include \"a.inc\"\n");
    s.run("#include \"a.inc\"\n", Upto::Includes);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.log(),
              "\n ERROR: INCLUDE FILE a.inc includes itself (it is already being included from "
              "b.inc)!\n\n");
}

// Including a file again after it has ended is no cycle.
TEST(Include, TenThousandIncludesOfOneFile) {
    Stages s;
    s.dir.write("one.inc", "var1 = 1\n");
    std::string src;
    for (int i = 0; i < 10000; ++i) src += "#include \"one.inc\"\n";
    std::string tmp = s.run(src, Upto::Includes);
    EXPECT_FALSE(s.stopped);
    // Each directive leaves 29 bytes: 19 for its own line, 9 for the file's line and 1 for the
    // line break that followed the directive.
    EXPECT_EQ(tmp.size(), 10000 * std::string("#include \"one.inc\"\nvar1 = 1\n\n").size());
}

TEST(Include, NestingBeyondTheOpenFileLimitStopsCleanly) {
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit low = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    Stages s;
    // The chain of 100 files is longer than 64 open files allow. Its last file names f100.inc,
    // which does not exist, so a run that got past the limit would log another message and fail
    // the test.
    for (int i = 0; i < 100; ++i)
        s.dir.write("f" + std::to_string(i) + ".inc",
                    "#include \"f" + std::to_string(i + 1) + ".inc\"\n");
    s.run("#include \"f0.inc\"\n", Upto::Includes);
    // The limit belongs to the whole process, so it is put back before the checks and before later
    // tests run.
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_TRUE(s.stopped);
    EXPECT_NE(s.log().find("Too many files are open: the includes nest too deeply."),
              std::string::npos)
        << s.log();
}

}  // namespace
}  // namespace tavoc::test
