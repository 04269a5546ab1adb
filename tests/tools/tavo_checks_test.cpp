// The checks as tavo's users meet them: clang's form with the rule's name,
// the level options and their exit statuses, the suppression comment,
// --checks=none, and the JSON and SARIF documents.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

// Runs the tavo binary through the shell on one small program with known findings and compares the
// results with fixed expectations. One test walks a table of command lines and looks at exit
// status and standard error; the other parses the JSON and SARIF documents from standard output.
// Both write the same source text into a fresh WorkDir, so the expected lines and columns hold
// only while that text keeps its layout.
const std::string kTavo = std::string("'") + TAVO_BINARY + "'";

// A desynchronised move (line 5) and an unused subroutine (line 7).
const char kProgram[] =
    "plc_program:\n"
    "    run_m_program(m)\n"
    "end\n"
    "m:\n"
    "    linear(3, 0, 1.0, 5000, 1.0, 0, 0, 0, 1.0, 2500, 1.0, 0, 0)\n"
    "end\n"
    "s:\n"
    "    ret()\n"
    "end\n";

TEST(TavoChecks, LevelsAndExitStatuses) {
    WorkDir dir;
    dir.write("p.hll", kProgram);
    // The suppression comment sits on the line of the move and names both rules, and this source
    // has no subroutine s. So even --werror finds no warning to promote and the status stays 0.
    dir.write("quiet.hll",
              "plc_program:\n    run_m_program(m)\nend\nm:\n"
              "    linear(3, 0, 1.0, 5000, 1.0, 0, 0, 0, 1.0, 2500, 1.0, 0, 0)  ; tavo: allow "
              "axis-desync, path-deviation\nend\n");
    // Both lists hold substrings, so an empty list checks nothing and leaves the verdict to the
    // status and the other list.
    struct Case {
        std::string args;
        int status;
        std::vector<std::string> lines;   // standard error holds each
        std::vector<std::string> absent;  // and none of these
    };
    // Column 59 is the twelfth argument of the move, column 12 the first. The echoed source line
    // has one extra blank in front, so 59 blanks put the caret under column 59. The unused
    // subroutine is a note and stays out of the totals: two warnings by default, of which
    // -Werror=axis-desync makes one an error and --werror both. Naming it with -W raises the note
    // to a warning.
    const std::vector<Case> cases = {
        {"check p.hll",
         0,
         {"p.hll:5:59: warning: axis 2 ends 500.0 ms before axis 1: the axes of this move end at "
          "different times (axis 1 after 1000.0 ms, axis 2 after 500.0 ms; tolerance 5.0 ms) "
          "[axis-desync]",
          "p.hll:5:12: warning: the planned path of axes 1 and 2 strays",
          "p.hll:7:1: note: subroutine s is never called: no call in this source names it "
          "[unused-subroutine]",
          "     linear(3, 0, 1.0, 5000, 1.0, 0, 0, 0, 1.0, 2500, 1.0, 0, 0)\n" +
              std::string(59, ' ') + "^",
          "0 errors and 2 warnings generated."},
         {}},
        {"check p.hll -Wno-path-deviation -Wno-unused-subroutine",
         0,
         {"[axis-desync]", "0 errors and 1 warning generated."},
         {"[path-deviation]", "[unused-subroutine]"}},
        {"check p.hll -Werror=axis-desync",
         1,
         {"p.hll:5:59: error: axis 2 ends", "1 error and 1 warning generated."},
         {}},
        // --werror promotes the checks' warnings too, named as gcc names them.
        {"check p.hll --werror",
         1,
         {"p.hll:5:59: error: axis 2 ends", "[-Werror=axis-desync]", "2 errors and 0 warnings"},
         {}},
        {"check p.hll -W no-all -W unused-subroutine",
         0,
         {"p.hll:7:1: warning: subroutine s is never called"},
         {"[axis-desync]"}},
        {"check p.hll --checks=none", 0, {}, {"["}},
        {"check quiet.hll --werror", 0, {}, {"[axis-desync]", "[path-deviation]"}},
        {"check p.hll -Wbogus", 2, {"tavo check: unknown check 'bogus'"}, {}},
        {"check p.hll --checks=some", 2, {"invalid argument 'some' for '--checks'"}, {}},
        {"build p.hll -Werror=axis-desync", 1, {"error: axis 2 ends"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = dir.run(kTavo + " " + c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        for (const std::string& text : c.absent)
            EXPECT_EQ(r.err.find(text), std::string::npos) << r.err;
    }
    // A build refused by an error-level check leaves no download file.
    EXPECT_FALSE(dir.exists("p.LOD"));
}

TEST(TavoChecks, JsonAndSarifDocuments) {
    WorkDir dir;
    dir.write("p.hll", kProgram);
    const Outcome j = dir.run(kTavo + " check p.hll --format=json");
    EXPECT_EQ(j.status, 0);
    EXPECT_EQ(j.err, "");
    const auto doc = nlohmann::json::parse(j.out);
    // Two warnings and one note make three. The assertion ends the test on a shorter list, because
    // indexing a const json array past its end is not checked.
    ASSERT_EQ(doc["diagnostics"].size(), 3u);
    // The desync comes first although the path deviation lies further left on the same line, at
    // column 12 against 59.
    const auto& first = doc["diagnostics"][0];
    EXPECT_EQ(first["rule"], "axis-desync");
    EXPECT_EQ(first["severity"], "warning");
    EXPECT_EQ(first["line"], 5);
    EXPECT_EQ(first["column"], 59);
    EXPECT_EQ(first["axis"], 2);
    EXPECT_EQ(first["axis_end_ms"]["1"], 1000.0);
    EXPECT_EQ(first["axis_end_ms"]["2"], 500.0);
    EXPECT_EQ(doc["warnings"], 2);

    const Outcome s = dir.run(kTavo + " check p.hll --format=sarif");
    EXPECT_EQ(s.status, 0);
    const auto sarif = nlohmann::json::parse(s.out);
    EXPECT_EQ(sarif["version"], "2.1.0");
    const auto& run = sarif["runs"][0];
    ASSERT_EQ(run["results"].size(), 3u);
    const auto& result = run["results"][0];
    EXPECT_EQ(result["ruleId"], "axis-desync");
    // Follows ruleIndex into the driver's rule table, so an index that points at another rule
    // fails even when ruleId is right.
    EXPECT_EQ(run["tool"]["driver"]["rules"][result["ruleIndex"].get<int>()]["id"], "axis-desync");
    const auto& region = result["locations"][0]["physicalLocation"]["region"];
    EXPECT_EQ(region["startLine"], 5);
    EXPECT_EQ(region["startColumn"], 59);
    EXPECT_EQ(run["results"][2]["level"], "note");
}

}  // namespace
}  // namespace tavoc::test
