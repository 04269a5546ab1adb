// Diagnostics on standard error point into the user's own files and leave
// the compiler's files unchanged.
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

// Runs in the same directory overwrite each other's output, so the files are copied into the
// Outcome before the next compile. A null mode removes the variable, so a value inherited from the
// environment cannot turn the reports on.
Outcome compile(WorkDir& dir, const char* mode) {
    if (mode)
        setenv("TAVOC_DIAGNOSTICS", mode, 1);
    else
        unsetenv("TAVOC_DIAGNOSTICS");
    Outcome r;
    {
        // The inner block limits the capture to the compile; the text has to be taken while cap
        // still exists.
        CaptureStderr cap;
        dir.compile("prog");
        r.stderr_text = cap.text();
    }
    // The environment belongs to the whole process, so a value left set would reach later tests.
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
              "prog.hll:2:2: error: Invalid identifier\n"
              "   *\n"
              "  ^\n"
              "prog.hll: error: PLC program missing\n"
              "tavoc: 2 errors, 0 warnings; wrote prog.LOD\n");
    EXPECT_EQ(quiet.log, loud.log);
    EXPECT_EQ(quiet.listing, loud.listing);
    EXPECT_EQ(quiet.lod, loud.lod);
}

TEST(TerminalDiagnostics, PreparationStopsAreReported) {
    WorkDir dir;
    setenv("TAVOC_DIAGNOSTICS", "gcc", 1);
    std::string text;
    {
        CaptureStderr cap;
        // No source was written to the directory, so the run ends at the file lookup.
        dir.compile("absent");
        text = cap.text();
    }
    unsetenv("TAVOC_DIAGNOSTICS");
    EXPECT_EQ(text, "absent.HLL: error: absent.HLL file not found!\n");
}

}  // namespace
}  // namespace tavoc::test
