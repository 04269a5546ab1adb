// Diagnostics on standard error point into the user's own files and leave
// the compiler's files unchanged, the log's long messages included.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/capture_stderr.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

struct Outcome {
    std::string stderr_text;
    std::string log, listing, lod;
};

Outcome compile(WorkDir& dir, const char* mode, const char* command = "prog") {
    if (mode)
        setenv("TAVOC_DIAGNOSTICS", mode, 1);
    else
        unsetenv("TAVOC_DIAGNOSTICS");
    Outcome r;
    {
        CaptureStderr cap;
        dir.compile(command);
        r.stderr_text = cap.text();
    }
    unsetenv("TAVOC_DIAGNOSTICS");
    r.log = dir.read("WINDOWS.TXT");
    r.listing = dir.listing("prog.LST");
    r.lod = dir.read("prog.LOD");
    return r;
}

TEST(TerminalDiagnostics, GccFormatOnlyWhenAsked) {
    WorkDir dir;
    dir.write("prog.hll", "\n  *\n");
    Outcome quiet = compile(dir, nullptr);
    Outcome loud = compile(dir, "gcc");
    EXPECT_EQ(quiet.stderr_text, "");  // standard error is no terminal under the test runner
    EXPECT_EQ(loud.stderr_text,
              "prog.hll:2:3: error: Invalid identifier\n"
              "   *\n"
              "   ^\n"
              "prog.hll:1: error: PLC program missing\n"
              "tavoc: 2 errors, 0 warnings; wrote prog.LOD\n");
    EXPECT_EQ(quiet.log, loud.log);
    EXPECT_EQ(quiet.listing, loud.listing);
    EXPECT_EQ(quiet.lod, loud.lod);
}

// Every stage rewrites the source and carries the origins along; none of it
// may change what the compiler writes.
TEST(TerminalDiagnostics, RewrittenSourcesGiveTheSameFiles) {
    WorkDir dir;
    dir.write("prog.hll",
              "#define two 2\n\n#define three 3\nplc_program:\n#include \"inc.hll\"\n"
              "  if (pos1 > 100)\n    var1 = var2 + two * three\n  endif\n  mymac 4\n  *\nend\n");
    dir.write("inc.hll", "  var5 = 1\r\n  *");
    dir.write("hll/system.lib",
              "#start_macro\nmymac(qq)\n  var3 = qq\n  var4 = qq * 2 + 1\n#end_macro\n");
    for (const char* command : {"prog", "prog /turbo"}) {
        SCOPED_TRACE(command);
        Outcome loud = compile(dir, "gcc", command);
        Outcome quiet = compile(dir, nullptr, command);
        EXPECT_EQ(quiet.stderr_text, "");
        EXPECT_NE(loud.stderr_text.find("In file included from prog.hll:5:\n"
                                        "inc.hll:2:3: error: Invalid identifier"),
                  std::string::npos)
            << loud.stderr_text;
        EXPECT_EQ(quiet.log, loud.log);
        EXPECT_EQ(quiet.listing, loud.listing);
        EXPECT_EQ(quiet.lod, loud.lod);
    }
}

TEST(TerminalDiagnostics, PreparationStopsAreReported) {
    WorkDir dir;
    setenv("TAVOC_DIAGNOSTICS", "gcc", 1);
    std::string text;
    {
        CaptureStderr cap;
        dir.compile("absent");
        text = cap.text();
    }
    unsetenv("TAVOC_DIAGNOSTICS");
    EXPECT_EQ(text, "absent.HLL: error: absent.HLL file not found!\n");
}

// Reporting on the terminal as well must not shorten what the log keeps.
TEST(TerminalDiagnostics, TerminalReportsLeaveLongLogMessagesWhole) {
    WorkDir dir;
    std::string name(1500, 'n');
    setenv("TAVOC_DIAGNOSTICS", "gcc", 1);
    {
        CaptureStderr err;
        dir.compile(name);
    }
    unsetenv("TAVOC_DIAGNOSTICS");
    std::string log = dir.read("WINDOWS.TXT");
    EXPECT_NE(log.find("\n ERROR: " + name + ".HLL file not found!\n\n"), std::string::npos);
}

}  // namespace
}  // namespace tavoc::test
