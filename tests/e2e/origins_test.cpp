// Diagnostics on standard error name the user's own file and line, through
// every rewriting of the source: includes, definitions, macros, split
// expressions and turbo directives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/capture_stderr.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* command;
    std::vector<std::string> expected;  // each must appear in standard error
};

// The variable is process-wide, so it is set just around the compile and then removed, not put
// back to an earlier value. The capture must exist before the compile starts. The exit status is
// dropped, so callers judge a run by its text alone.
std::string gcc_diagnostics(const WorkDir& dir, const char* command) {
    setenv("TAVOC_DIAGNOSTICS", "gcc", 1);
    CaptureStderr cap;
    dir.compile(command);
    unsetenv("TAVOC_DIAGNOSTICS");
    return cap.text();
}

// A comment longer than one 255-character piece: still one line.
const std::string kLongComment = "; " + std::string(600, 'c');

TEST(Origins, DiagnosticsPointAtTheUsersLine) {
    const Case cases[] = {
        {"included file (CRLF, a long line, no line end at its end)",
         {{"prog.hll", "plc_program:\n#include \"inc.hll\"\n  *\nend\n"},
          {"inc.hll", "  var1 = 1\r\n" + kLongComment +
                          "\r\n  var2 = 2\r\n\r\n; note\r\n"
                          "  var3 = 3\r\n  *"}},
         "prog",
         {"In file included from prog.hll:2:\ninc.hll:7:3: error: Invalid identifier\n   *\n   ^\n",
          // the included lines do not shift the main file's
          "prog.hll:3:3: error: Invalid identifier\n   *\n   ^\n"}},
        {"nested include named as opened",
         {{"prog.hll", "plc_program:\n  #include \"a.hll\" ; text\n  *\nend\n"},
          {"a.hll", "  var1 = 1\n#include \"b.hll\"\n  *\n"},
          {"b.hll", "\n\n  *\n"}},
         "prog",
         {"In file included from a.hll:2,\n                 from prog.hll:2:\nb.hll:3:3: error:",
          "In file included from prog.hll:2:\na.hll:3:3: error:", "\nprog.hll:3:3: error:"}},
        {"code line longer than one piece",
         {{"prog.hll", "plc_program:\n  var1 = 1" + std::string(300, ' ') + "\n  *\nend\n"}},
         "prog",
         {"prog.hll:3:3: error: Invalid identifier\n"}},
        {"split expression",
         {{"prog.hll", "plc_program:\n  var1 = var2 + pos1 * pos2\nend\n"}},
         "prog",
         {"prog.hll:2:24: error: Both operands cannot be state variables\n"
          "   var1 = var2 + pos1 * pos2\n                        ^~~~\n"}},
        {"macro body",
         {{"prog.hll", "plc_program:\n  var1 = 1\n  mymac 3\n  *\nend\n"},
          {"hll/system.lib", "#start_macro\nmymac(qq)\n  var3 = qq\n  *\n#end_macro\n"}},
         "prog",
         {"prog.hll:3:3: error: Invalid identifier\n   mymac 3\n   ^~~~~\n",
          "hll/system.lib:4:3: note: in expansion of macro 'mymac' from ",
          "hll/system.lib:4\n   *\n   ^\n", "prog.hll:4:3: error: Invalid identifier\n"}},
        {"definitions with blank lines between them (dropped from the prepared text)",
         {{"prog.hll", "#define one 1\n\n\n#define two 2\nplc_program:\n  VAR1 = one\n  *\nend\n"}},
         "prog",
         {"prog.hll:7:3: error: Invalid identifier\n   *\n   ^\n"}},
        {"warning",
         {{"prog.hll",
           "plc_program:\nend\nprog1:\n  linear(1, 0, 0, 500, 1.0, 1010, 0.0015)\nend\n"}},
         "prog",
         {"prog.hll:4:29: warning: T is truncated. T is not a multiple of 5ms\n"
          "   linear(1, 0, 0, 500, 1.0, 1010, 0.0015)\n"
          "                             ^~~~\n"
          "prog.hll:4:29: note: Truncated T = 1000.000000 * 1.000000 (200\xC2\xB5s)\n"
          "prog.hll:4:29: note: for axis 1\n"}},
        {"turbo directives",
         {{"prog.hll",
           "plc_program:\n  if (pos1 > 100)\n    var1 = 1\n  endif\n  *\nend\n"
           "prog1:\n  if (vel2 > 5)\n  *\n  endif\nend\n"}},
         "prog /turbo",
         {"prog.hll:1:1: note: turbo directive 'turbo_on()' has no instruction encoding",
          "prog.hll:2:3: note: turbo directive 'turbo(0, 0x0)' has no instruction encoding",
          "prog.hll:5:3: error: Invalid identifier\n   *\n   ^\n",
          "prog.hll:8:3: note: turbo directive 'turbo(1, 0xf)' has no instruction encoding",
          "prog.hll:9:3: error: Invalid identifier\n   *\n   ^\n"}},
    };
    // A new directory for each case keeps a hll/system.lib or include file of one case from
    // reaching the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        for (const auto& [name, text] : c.files) dir.write(name, text);
        std::string text = gcc_diagnostics(dir, c.command);
        // A substring search: further diagnostics in the output do not fail a case, and the order
        // of the expected texts is not checked.
        for (const std::string& e : c.expected)
            EXPECT_NE(text.find(e), std::string::npos) << e << "\nin:\n" << text;
    }
}

// Counts this process's descriptors through Linux's /proc. The iterator's own descriptor is
// counted too, so the number is meaningful only when compared with another count taken the same
// way.
int open_files() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A stage that stops the run leaves no map file open behind it.
TEST(Origins, StopsInEveryStageCloseTheMaps) {
    // A macro body line of 250 letters, each the name of the parameter q. The call passes 240
    // letters p for it, so the expansion has to outgrow the line limit.
    const std::string repeated = std::string(250, 'q') + "\n";
    std::string chain;  // more steps than one expression may take
    // With the closing 1 added in the table this makes 61 operands joined by 60 additions.
    for (int k = 0; k < 60; ++k) chain += "1+";
    const Case cases[] = {
        {"include",
         {{"prog.hll", "plc_program:\n#include \"absent.hll\"\nend\n"}},
         "prog",
         {"Unable to open INCLUDE FILE"}},
        {"define", {{"prog.hll", "#define one\nplc_program:\nend\n"}}, "prog", {"Illegal #define"}},
        {"macro",
         {{"prog.hll", "plc_program:\n  m " + std::string(240, 'p') + " xx\nend\n"},
          {"hll/system.lib", "#start_macro\nm(q, p)\n" + repeated + "#end_macro\n"}},
         "prog",
         {"Line too long after expanding macro"}},
        {"split",
         {{"prog.hll", "plc_program:\n  var1 = " + chain + "1\nend\n"}},
         "prog",
         {"Expression to large"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        for (const auto& [name, text] : c.files) dir.write(name, text);
        // Taken after the directory is filled, so whatever the fixture holds open is in both
        // counts. The capture inside gcc_diagnostics is already destroyed when the second count is
        // made.
        int before = open_files();
        gcc_diagnostics(dir, c.command);
        EXPECT_EQ(open_files(), before);
        // Without this check, a run that finished or stopped for another reason could pass on the
        // descriptor count alone.
        for (const std::string& e : c.expected)  // the stage's stop was the one taken
            EXPECT_NE(dir.read("WINDOWS.TXT").find(e), std::string::npos) << e;
    }
}

}  // namespace
}  // namespace tavoc::test
