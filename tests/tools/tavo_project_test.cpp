// tavo with a project file: every key honoured by build, check and report
// (the checks' levels and axes too),
// the command line winning over the file, a bad file reported once at its
// place with status 2, and tavo init.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

const std::string kTavo = std::string("'") + TAVO_BINARY + "'";

// A cell whose program needs everything its project file names: an include
// file from lib/, a macro of macros/cell.lib and the Acc4 option (the
// two-value form of outp_off).
void write_cell(const WorkDir& dir, const std::string& extra = "") {
    fs::create_directories(dir.path() + "/cell/src/deep");
    fs::create_directories(dir.path() + "/cell/lib");
    fs::create_directories(dir.path() + "/cell/macros");
    fs::create_directories(dir.path() + "/cell/ctl");
    dir.write("cell/tavo.toml",
              "include = [\"lib\"]\n"
              "library = \"macros/cell.lib\"\n"
              "options = \"ctl/registry.reg\"\n"
              "turbo = false\n"
              "output = \"build/out\"\n" +
                  extra +
                  "\n[checks]\naxis-desync = \"error\"\n"
                  "\n[axis.1]\nname = \"X\"\nunit = \"mm\"\ncounts_per_unit = 1000.0\n"
                  "min_position = -1000\nmax_position = 250000\nmax_velocity = 200000\n"
                  "max_acceleration = 2000000\nmax_jerk = 50000000\n"
                  "\n[format]\nindent = 2\n");
    dir.write("cell/lib/axes.inc", "  offset(4)\n");
    dir.write("cell/macros/cell.lib", "#start_macro\nlamp(n)\n  outp_off(n, 0)\n#end_macro\n");
    dir.write("cell/ctl/registry.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\ORVIK]\n\"Acc4\"=dword:00000001\n");
    dir.write("cell/src/deep/prog.hll",
              "#include \"axes.inc\"\nplc_program:\n  lamp(3)\n  outp_off(1, 2)\nend\n");
}

TEST(TavoProject, EveryKeyHonouredBySubcommand) {
    WorkDir dir;
    write_cell(dir);
    // From the top, from the source's directory, from elsewhere.
    for (const std::string& where : {std::string("."), std::string("cell/src/deep")}) {
        SCOPED_TRACE(where);
        std::string src = where == "." ? "cell/src/deep/prog.hll" : "prog.hll";
        Outcome r = dir.run("cd '" + where + "' && " + kTavo + " check " + src);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    Outcome r = dir.run(kTavo + " build cell/src/deep/prog.hll");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.exists("cell/build/out/prog.LOD") && dir.exists("cell/build/out/prog.LST"));
    EXPECT_FALSE(dir.exists("cell/src/deep/prog.LOD"));
    r = dir.run(kTavo + " report cell/src/deep/prog.hll -o page.html");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir.read("page.html").find("<th>Errors</th><td class=\"n\">0</td>"),
              std::string::npos);
    // Standard input given a name in the cell is governed by its project.
    r = dir.run(kTavo + " check --stdin-name cell/src/deep/prog.hll - < cell/src/deep/prog.hll");
    EXPECT_EQ(r.status, 0) << r.err;

    // Without the project nothing is found; each key matters on its own.
    r = dir.run(kTavo + " check --no-project cell/src/deep/prog.hll");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Unable to open INCLUDE FILE axes.inc"), std::string::npos) << r.err;
    r = dir.run(kTavo + " check --no-project -I cell/lib cell/src/deep/prog.hll");
    EXPECT_EQ(r.status, 1);  // no macro lamp, no Acc4
    EXPECT_NE(r.err.find("prog.hll:3:3: error: Invalid identifier"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("prog.hll:4:"), std::string::npos) << r.err;

    // The command line wins: another library, options and output directory;
    // --turbo over turbo = false.
    dir.write("empty.lib", "");
    dir.write("none.reg", "");
    fs::create_directories(dir.path() + "/elsewhere");
    r = dir.run(kTavo + " check --library empty.lib cell/src/deep/prog.hll");
    EXPECT_NE(r.err.find("prog.hll:3:3: error: Invalid identifier"), std::string::npos) << r.err;
    r = dir.run(kTavo + " check --options none.reg cell/src/deep/prog.hll");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("prog.hll:4:"), std::string::npos) << r.err;
    r = dir.run(kTavo + " build -o elsewhere cell/src/deep/prog.hll");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.exists("elsewhere/prog.LOD"));
    r = dir.run(kTavo + " check --turbo cell/src/deep/prog.hll");
    EXPECT_NE(r.err.find("note: turbo directive"), std::string::npos) << r.err;
    // --project names the file to use, wherever the source is.
    fs::copy_file(dir.path() + "/cell/src/deep/prog.hll", dir.path() + "/prog.hll");
    r = dir.run(kTavo + " check prog.hll");
    EXPECT_EQ(r.status, 2);
    r = dir.run(kTavo + " check --project cell/tavo.toml prog.hll");
    EXPECT_EQ(r.status, 0) << r.err;

    // turbo = true in the file.
    WorkDir turbo;
    write_cell(turbo, "");
    std::string text = turbo.read("cell/tavo.toml");
    text.replace(text.find("turbo = false"), 13, "turbo = true");
    turbo.write("cell/tavo.toml", text);
    r = turbo.run(kTavo + " check cell/src/deep/prog.hll");
    EXPECT_NE(r.err.find("note: turbo directive"), std::string::npos) << r.err;
}

TEST(TavoProject, ChecksTakeTheLevelsAndAxesOfTheFile) {
    // A move whose two axes end 120 ms apart, and a limit it passes.
    WorkDir dir;
    dir.write("cell/prog.hll",
              "plc_program:\n  run_m_program(m)\nend\nm:\n"
              "  linear(3, 0, 0, 500, 1.0, 1000, 0.0015, 0, 0, 800, 1.0, 1600, 0.0012)\nend\n");
    dir.write("cell/tavo.toml",
              "[checks]\naxis-desync = \"error\"\n[axis.2]\nname = \"Y\"\nmax_position = 100\n");
    Outcome r = dir.run(kTavo + " check cell/prog.hll");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("error: axis 1 ends"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("axis 2 (Y)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[machine-limit]"), std::string::npos) << r.err;
    // The command line wins over the file; without the file, the defaults.
    r = dir.run(kTavo + " check -Waxis-desync cell/prog.hll");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: axis 1 ends"), std::string::npos) << r.err;
    r = dir.run(kTavo + " check --no-project cell/prog.hll");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("(Y)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[machine-limit]"), std::string::npos) << r.err;
}

TEST(TavoProject, BadFileIsOneLocatedMessageAndStatusTwo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"colour = 1\n", "cell/tavo.toml:1:1: error: unknown key 'colour'"},
        {"turbo = 1\n", "cell/tavo.toml:1:9: error: 'turbo' must be a boolean"},
        {"[axis.7]\n", "cell/tavo.toml:1:7: error: no axis '7'"},
        {"[axis.1\n", "cell/tavo.toml:1:"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        WorkDir dir;
        write_cell(dir);
        dir.write("cell/tavo.toml", text);
        for (const char* command : {"build", "check", "report"}) {
            Outcome r = dir.run(kTavo + " " + command + " cell/src/deep/prog.hll");
            EXPECT_EQ(r.status, 2) << command;
            EXPECT_EQ(r.err.rfind(message, 0), 0u) << command << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        EXPECT_FALSE(dir.exists("cell/build"));
    }
    WorkDir dir;
    write_cell(dir);
    Outcome r = dir.run(kTavo + " check --project missing.toml cell/src/deep/prog.hll");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "missing.toml: error: no such project file\n");
}

TEST(TavoProject, InitWritesAStarterOnce) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/new");
    Outcome r = dir.run(kTavo + " init new");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string starter = dir.read("new/tavo.toml");
    EXPECT_NE(starter.find("# include = [\"lib\"]"), std::string::npos);
    dir.write("new/prog.hll", "plc_program:\nend\n");
    EXPECT_EQ(dir.run(kTavo + " check new/prog.hll").status, 0);
    // Never over an existing file.
    dir.write("new/tavo.toml", "turbo = true\n");
    r = dir.run("cd new && " + kTavo + " init");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("tavo.toml: a project file is there already"), std::string::npos);
    EXPECT_EQ(dir.read("new/tavo.toml"), "turbo = true\n");
}

}  // namespace
}  // namespace tavoc::test
