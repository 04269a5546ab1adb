// The native front end as a user runs it: exit statuses, the outputs and
// where they go, include directories, standard input, the depfile read back
// by a real make, and one clear line for every input it cannot take.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

const std::string kTavo = std::string("'") + TAVO_BINARY + "'";

const char kGood[] = "#include \"axes.inc\"\nplc_program:\n  var1 = 2\nend\n";
const char kWarns[] = "plc_program:\nend\nprog1:\n  linear(1, 0, 0, 500, 1.0, 1010, 0.0015)\nend\n";
const char kBad[] = "plc_program:\n  bogus(1)\nend\n";

TEST(Tavo, ExitStatusesAndDiagnostics) {
    WorkDir dir;
    dir.write("axes.inc", "  offset(4)\n");
    dir.write("good.hll", kGood);
    dir.write("warns.hll", kWarns);
    dir.write("bad.hll", kBad);
    struct Case {
        std::string args;
        int status;
        std::string err;  // a line standard error must hold
    };
    const std::vector<Case> cases = {
        {"build good.hll", 0, ""},
        {"build warns.hll", 0, "warns.hll:4:36: warning: T is truncated."},
        {"build --werror warns.hll", 1, "warning: T is truncated."},
        {"build bad.hll", 1, "bad.hll:2:3: error: Invalid identifier\n   bogus(1)\n   ^\n"},
        {"check bad.hll", 1, "1 error and 0 warnings generated."},
        {"check --turbo good.hll", 1, "error: Invalid identifier"},
        {"build", 2, "tavo build: no source file given"},
        {"build --frobnicate good.hll", 2, "unknown option '--frobnicate'"},
        {"build good.hll --color=sometimes", 2, "invalid argument 'sometimes' for --color"},
        {"check --depfile x.d good.hll", 2, "unknown option '--depfile'"},
        {"frob", 2, "tavo: unknown command 'frob'"},
        {"build missing.hll", 2, "tavo build: missing.hll: cannot open the source: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = dir.run(kTavo + " " + c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Outputs beside the source for the good builds only; nothing else left.
    EXPECT_TRUE(dir.exists("good.LOD") && dir.exists("good.LST"));
    EXPECT_TRUE(dir.exists("warns.LOD"));
    EXPECT_FALSE(dir.exists("bad.LOD") || dir.exists("bad.LST"));
    for (const char* stray : {"WINDOWS.TXT", "TAVOCOK.TMP", "TAVOCERR.TMP", "good.TMP", "good.TM1"})
        EXPECT_FALSE(dir.exists(stray)) << stray;
    // The download file is the compatible driver's.
    std::string lod = dir.read("good.LOD");
    EXPECT_EQ(dir.compile("good"), 0);
    EXPECT_EQ(dir.read("good.LOD"), lod);
}

TEST(Tavo, HelpAndVersion) {
    WorkDir dir;
    for (std::string args :
         {"--help", "build --help", "check --help", "report --help", "dump --help", "lsp --help"}) {
        Outcome r = dir.run(kTavo + " " + args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_NE(r.out.find("usage: tavo"), std::string::npos) << args;
    }
    Outcome v = dir.run(kTavo + " --version");
    EXPECT_EQ(v.status, 0);
    EXPECT_NE(v.out.find("TAVO compiler version 5.000"), std::string::npos);
    // The compatible driver answers too, and leaves the directory alone.
    const std::string tavoc = std::string("'") + TAVOC_BINARY + "'";
    for (std::string args : {"--help", "-h", "--version"}) {
        Outcome r = dir.run(tavoc + " " + args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("tavoc"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Tavo, OutputDirectoryIncludeDirectoriesAndLog) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/src");
    fs::create_directories(dir.path() + "/inc");
    fs::create_directories(dir.path() + "/out");
    dir.write("src/prog.hll", kGood);
    dir.write("inc/axes.inc", "  offset(8)\n");
    Outcome r = dir.run(kTavo + " build src/prog.hll -o out -I inc --log out/log.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.exists("out/prog.LOD") && dir.exists("out/prog.LST"));
    EXPECT_FALSE(dir.exists("src/prog.LOD"));
    EXPECT_NE(dir.read("out/log.txt").find("0 Errors"), std::string::npos);
    // Without -I the include is not found: a stop at the directive's line.
    r = dir.run(kTavo + " build src/prog.hll -o out");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("src/prog.hll:1:1: error: Unable to open INCLUDE FILE axes.inc!"),
              std::string::npos)
        << r.err;
}

TEST(Tavo, StandardInput) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/proj");
    dir.write("proj/axes.inc", "  bogus\n");
    dir.write("in.hll", kGood);
    Outcome r = dir.run(kTavo + " check --stdin-name proj/main.hll - < in.hll");
    EXPECT_EQ(r.status, 1);
    // Includes are looked for beside the name standard input was given.
    EXPECT_NE(r.err.find("proj/axes.inc:1:3: error: Invalid identifier"), std::string::npos)
        << r.err;
    r = dir.run("printf 'plc_program:\\nend\\n' | " + kTavo + " check -");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fs::directory_iterator(dir.path() + "/proj")->path().filename(), "axes.inc");
}

TEST(Tavo, InputsItCannotTake) {
    WorkDir dir;
    dir.write("prog.hll", kGood);
    dir.write("axes.inc", "  offset(4)\n");
    dir.write("afile", "x");
    dir.write("twin.LOD", "plc_program:\nend\n");
    fs::create_directories(dir.path() + "/adir.hll");
    struct Case {
        std::string args, err;
    };
    const std::vector<Case> cases = {
        {"build adir.hll", "tavo build: adir.hll: cannot read the source: it is a directory"},
        {"build prog.hll -o afile", "tavo build: afile: not a directory"},
        {"build prog.hll -o nowhere", "tavo build: nowhere: no such directory"},
        {"build twin.LOD", "the source is one of its own outputs"},
        {"build prog.hll --depfile nowhere/prog.d", "nowhere/prog.d: cannot write the depfile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = dir.run(kTavo + " " + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(dir.read("twin.LOD"), "plc_program:\nend\n");
}

TEST(Tavo, DepfileDrivesMake) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/hll");
    fs::create_directories(dir.path() + "/out");
    dir.write("prog.hll", "#include \"axes.inc\"\nplc_program:\n  m(3)\nend\n");
    dir.write("axes.inc", "  offset(4)\n");
    dir.write("other.inc", "  offset(5)\n");
    dir.write("hll/system.lib", "#start_macro\nm(amount)\n  var2 = amount\n#end_macro\n");
    dir.write("Makefile",
              "TAVO ?= tavo\n"
              "out/prog.LOD: prog.hll\n"
              "\t$(TAVO) build $< -o out --depfile out/prog.d\n"
              "-include out/prog.d\n");
    const std::string make = "make --no-print-directory TAVO=" + kTavo;
    Outcome r = dir.run(make);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out/prog.d"),
              "out/prog.LOD out/prog.LST: prog.hll axes.inc hll/system.lib\n");
    r = dir.run(make);
    EXPECT_NE(r.out.find("is up to date"), std::string::npos) << r.out;
    // Changing an include file, the library or the source rebuilds;
    // a file the program does not use does not.
    // (Times set ahead, so no test waits for the clock.)
    int ahead = 10;
    for (const char* touched : {"axes.inc", "hll/system.lib", "other.inc", "prog.hll"}) {
        SCOPED_TRACE(touched);
        dir.run("touch -d '+" + std::to_string(ahead) + " seconds' " + touched);
        r = dir.run(make);
        bool rebuilt = r.out.find("build prog.hll") != std::string::npos;
        EXPECT_EQ(rebuilt, std::string(touched) != "other.inc") << r.out;
        dir.run("touch -d '+" + std::to_string(ahead + 5) + " seconds' out/prog.LOD out/prog.LST");
        ahead += 10;
    }
}

TEST(Tavo, DumpIsTheInspector) {
    WorkDir dir;
    dir.write("prog.hll", "plc_program:\nend\n");
    ASSERT_EQ(dir.run(kTavo + " build prog.hll").status, 0);
    Outcome a = dir.run(kTavo + " dump prog.LOD");
    Outcome b = dir.run(std::string("'") + TAVODUMP_BINARY + "' prog.LOD");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
    Outcome bad = dir.run(kTavo + " dump prog.hll");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("tavo dump: prog.hll:", 0), 0u) << bad.err;
}

}  // namespace
}  // namespace tavoc::test
