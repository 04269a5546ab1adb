// The native front end as a user runs it: exit statuses, the outputs and
// where they go, include directories, standard input, the depfile read back
// by a real make, and one clear line for every input it cannot take.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "core/version.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

// Tests append arguments to this string and hand the line to WorkDir::run. It is treated as shell
// text, so redirections, pipes and leading variable assignments can be written around it, and the
// make tests pass it on as TAVO=.
const std::string kTavo = tavo_command();

const char kGood[] = "#include \"axes.inc\"\nplc_program:\n  var1 = 2\nend\n";
const char kWarns[] = "plc_program:\nend\nprog1:\n  linear(1, 0, 0, 500, 1.0, 1010, 0.0015)\nend\n";
const char kBad[] = "plc_program:\n  bogus(1)\nend\n";

// The cases share one directory and run in order, and the checks after the loop look at what they
// left behind together. Status 0 covers a build with warnings, 1 a program that is refused or
// cannot be written, and 2 a command line or source path that cannot be used.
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
        {"build warns.hll", 0, "warns.hll:4:29: warning: T is truncated."},
        // Promoted warnings print and count as errors, and fail the build.
        {"build --werror warns.hll", 1,
         "warns.hll:4:29: error: T is truncated. T is not a multiple of 5ms [-Werror]\n"},
        {"build --werror warns.hll", 1, "\n1 error and 0 warnings generated.\n"},
        {"build bad.hll", 1, "bad.hll:2:3: error: Invalid identifier\n   bogus(1)\n   ^~~~~\n"},
        {"check bad.hll", 1, "1 error and 0 warnings generated."},
        // Turbo mode's directives are told once each, as notes at the line
        // they are for; a turbo check passes, a turbo build cannot write.
        {"check --turbo good.hll", 0,
         "good.hll:2:1: note: turbo directive 'turbo_on()' has no instruction encoding"},
        {"build --turbo good.hll", 1,
         "tavo build: no download file written: turbo directives have no instruction encoding "
         "(1 in this program)\n"},
        {"build", 2, "tavo build: no source file given"},
        {"build --color good.hll", 0, ""},
        {"frob", 2, "tavo: unknown command 'frob'"},
        {"build missing.hll", 2, "tavo build: missing.hll: cannot open the source: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = dir.run(kTavo + " " + c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // A substring search, so an empty expectation is found at position 0 and such a case tests
        // the status alone. Expectations that begin or end with a newline also pin the start or
        // end of a line.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Outputs beside the source for the good builds only; nothing else left.
    EXPECT_TRUE(dir.exists("good.LOD") && dir.exists("good.LST"));
    EXPECT_TRUE(dir.exists("warns.LOD"));  // from the build without --werror
    // A new name is needed here: warns.LOD already exists from an earlier case, so only a source
    // that was never built without --werror can show that promoted warnings keep both outputs from
    // being written.
    dir.write("strict.hll", kWarns);
    EXPECT_EQ(dir.run(kTavo + " build --werror strict.hll").status, 1);
    EXPECT_FALSE(dir.exists("strict.LOD") || dir.exists("strict.LST"));
    EXPECT_FALSE(dir.exists("bad.LOD") || dir.exists("bad.LST"));
    for (const char* stray : {"WINDOWS.TXT", "TAVOCOK.TMP", "TAVOCERR.TMP", "good.TMP", "good.TM1"})
        EXPECT_FALSE(dir.exists(stray)) << stray;
    // The download file is the compatible driver's.
    std::string lod = dir.read("good.LOD");
    // This compile writes good.LOD again under the same name, so the bytes from tavo had to be
    // read into lod before it runs.
    EXPECT_EQ(dir.compile("good"), 0);
    EXPECT_EQ(dir.read("good.LOD"), lod);
}

// The command line as GNU getopt reads it, and its refusals in getopt's words.
TEST(Tavo, CommandLineAsGetoptReadsIt) {
    // The source has no include, so nothing but the command line can make a case fail.
    WorkDir dir;
    dir.write("good.hll", "plc_program:\nend\n");
    struct Case {
        std::string args;
        int status;
        std::string err;  // the first line of standard error ("" for none)
    };
    // A refusal names the option in full even when it was typed short: 'build --dep' is answered
    // with '--depfile'. The accepted forms at the end expect an empty error stream, also with
    // -Iinc, though no directory inc is created here.
    const std::vector<Case> cases = {
        {"build -o", 2, "tavo build: option '-o' requires an argument"},
        {"build good.hll --log", 2, "tavo build: option '--log' requires an argument"},
        {"build --dep", 2, "tavo build: option '--depfile' requires an argument"},
        {"build --frobnicate good.hll", 2, "tavo build: unrecognized option '--frobnicate'"},
        {"build -x good.hll", 2, "tavo build: invalid option -- 'x'"},
        {"build --werror=yes good.hll", 2,
         "tavo build: option '--werror' doesn't allow an argument"},
        {"check --depfile x.d good.hll", 2, "tavo check: unrecognized option '--depfile'"},
        {"build good.hll --color=sometimes", 2,
         "tavo build: invalid argument 'sometimes' for '--color'"},
        {"lsp --frob", 2, "tavo lsp: unrecognized option '--frob'"},
        {"--frob", 2, "tavo: unrecognized option '--frob'"},
        // Options after the source, abbreviations, joined and separate
        // arguments, and --color alone.
        {"build good.hll --wer -o. --col", 0, ""},
        {"build --output . --colour=never good.hll -Iinc", 0, ""},
        {"check -- good.hll", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = dir.run(kTavo + " " + c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // When standard error is empty, find gives npos and substr returns the whole empty string,
        // which equals the "" of the accepted cases. Otherwise the first line has to match
        // completely, not just contain the text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err) << r.err;
        // Status 2 must come with a hint on a later line; the leading newline in the pattern keeps
        // the hint from being the first line, which is already compared above.
        if (c.status == 2) {
            EXPECT_NE(r.err.find("\nTry 'tavo "), std::string::npos) << r.err;
        }
    }
}

// Help is expected on standard output with status 0. The directory must stay empty to the end, so
// do not add a dir.write to this test.
TEST(Tavo, HelpAndVersion) {
    WorkDir dir;
    for (std::string command : {"build", "check", "report", "fmt", "lsp", "dump"}) {
        SCOPED_TRACE(command);
        Outcome a = dir.run(kTavo + " " + command + " --help");
        Outcome b = dir.run(kTavo + " help " + command);
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(b.status, 0);
        // rfind with position 0 can match only at the very start, so this is a "starts with"
        // check, not a search through the text.
        EXPECT_EQ(a.out.rfind("usage: tavo " + command, 0), 0u) << a.out;
        EXPECT_EQ(a.out, b.out);
    }
    // Each subcommand's help lists its own options from the table.
    Outcome build = dir.run(kTavo + " help build");
    for (const char* line : {"  -o, --output=DIR", "      --depfile=FILE", "      --color[=WHEN]"})
        EXPECT_NE(build.out.find(line), std::string::npos) << line;
    // The counterpart of the getopt test, where 'check --depfile' is refused: an option the
    // subcommand does not take must not show up in its help.
    EXPECT_EQ(dir.run(kTavo + " help check").out.find("--depfile"), std::string::npos);
    for (std::string args : {"--help", "help", "-h"}) {
        Outcome r = dir.run(kTavo + " " + args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_NE(r.out.find("help [COMMAND]"), std::string::npos) << args;
    }
    Outcome unknown = dir.run(kTavo + " help frob");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command 'frob'"), std::string::npos);

    // One version text everywhere: the toolchain's release and the
    // compiler it reproduces.
    const std::string version = tavoc::version_text();
    // The expected text comes from the function linked into the test itself, and the three
    // programs are then compared with it byte for byte. A program that carries another version
    // text fails below.
    EXPECT_NE(version.find("Orvik TAVO Compiler 5.000"), std::string::npos);
    const std::string tavoc = tavoc_command();
    // The quotes keep a path with spaces together as one shell word.
    const std::string tavodump = std::string("'") + TAVODUMP_BINARY + "'";
    EXPECT_EQ(dir.run(kTavo + " --version").out, "tavo " + version + "\n");
    EXPECT_EQ(dir.run(tavoc + " --version").out, "tavoc " + version + "\n");
    EXPECT_EQ(dir.run(tavodump + " --version").out, "tavodump " + version + "\n");
    // The compatible driver answers its help too, and leaves the directory alone.
    for (std::string args : {"--help", "-h", "--version"}) {
        Outcome r = dir.run(tavoc + " " + args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("tavoc"), std::string::npos);
    }
    // No step above writes into the directory, so an entry found here would have been left by one
    // of the runs.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Source, include and outputs each get a directory of their own. The include is then reachable
// only through -I, and an output in the wrong place cannot be mistaken for one in the right place.
TEST(Tavo, OutputDirectoryIncludeDirectoriesAndLog) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/src");
    fs::create_directories(dir.path() + "/inc");
    fs::create_directories(dir.path() + "/out");
    dir.write("src/prog.hll", kGood);
    dir.write("inc/axes.inc", "  offset(8)\n");
    // All paths are relative to the directory the command runs in, not to src: '-I inc' means inc
    // beside src, and the log goes where --log says, independent of -o.
    Outcome r = dir.run(kTavo + " build src/prog.hll -o out -I inc --log out/log.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.exists("out/prog.LOD") && dir.exists("out/prog.LST"));
    EXPECT_FALSE(dir.exists("src/prog.LOD"));
    EXPECT_NE(dir.read("out/log.txt").find("0 Errors"), std::string::npos);
    // Without -I the include is not found: a stop at the directive's line.
    r = dir.run(kTavo + " build src/prog.hll -o out");
    // An include that cannot be opened ends the run with status 2, whereas an error found in the
    // program's text gives 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("src/prog.hll:1:1: error: Unable to open INCLUDE FILE axes.inc!"),
              std::string::npos)
        << r.err;
}

TEST(Tavo, ReportExportsTheProfilesAsCsvAndTheModelAsJson) {
    WorkDir dir;
    // 200 ms at 1 count/sample: 1000 samples, then a branch.
    dir.write("m.hll",
              "plc_program:\nend\nm:\n  linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n"
              "  if (var1 > 0)\n  endif\nend\n");
    // The interval is counted in samples: 250 samples of 200 µs are 50 ms, so a 200 ms move gives
    // rows at 0, 50, 100, 150 and 200 ms, both ends included. With no -o the result is named after
    // the source, m.csv.
    Outcome r = dir.run(kTavo + " report --format=csv --every=250 m.hll");
    ASSERT_EQ(r.status, 0) << r.err;
    // One count per 200 µs sample is 5000 counts per second, so after 50 ms the position is 250
    // and at the end 1000. With no project file the six columns from axis_name on stay empty, but
    // their commas are still written.
    EXPECT_EQ(dir.read("m.csv"),
              "program,move,record,file,line,axis,t_ms,move_t_ms,position,velocity,"
              "acceleration,jerk,axis_name,user_unit,position_user,velocity_user,"
              "acceleration_user,jerk_user\n"
              "m,1,2,m.hll,4,1,0,0,0,5000,0,0,,,,,,\nm,1,2,m.hll,4,1,50,50,250,5000,0,0,,,,,,\n"
              "m,1,2,m.hll,4,1,100,100,500,5000,0,0,,,,,,\n"
              "m,1,2,m.hll,4,1,150,150,750,5000,0,0,,,,,,\n"
              "m,1,2,m.hll,4,1,200,200,1000,5000,0,0,,,,,,\n");
    // The project file's axis: its name and the values in its unit beside
    // the counts, in both exports.
    dir.write("tavo.toml",
              "[axis.1]\nname = \"X, left\"\nunit = \"mm\"\ncounts_per_unit = 100.0\n"
              "max_position = 900\n");
    // No option names the project file: tavo.toml is picked up from the directory that holds the
    // source and in which the command runs. 500 samples make steps of 100 ms, hence three rows.
    r = dir.run(kTavo + " report --format=csv --every=500 -o named.csv m.hll");
    ASSERT_EQ(r.status, 0) << r.err;
    // The header line is cut off before the comparison. At 100 counts per mm, 500 counts become 5
    // mm and 5000 counts/s become 50 mm/s. The axis name holds a comma, so it has to be quoted to
    // stay one CSV field.
    EXPECT_EQ(dir.read("named.csv").substr(dir.read("named.csv").find('\n') + 1),
              "m,1,2,m.hll,4,1,0,0,0,5000,0,0,\"X, left\",mm,0,50,0,0\n"
              "m,1,2,m.hll,4,1,100,100,500,5000,0,0,\"X, left\",mm,5,50,0,0\n"
              "m,1,2,m.hll,4,1,200,200,1000,5000,0,0,\"X, left\",mm,10,50,0,0\n");
    r = dir.run(kTavo + " report --format=json -o named.json m.hll");
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json named = nlohmann::json::parse(dir.read("named.json"));
    // Comparing parsed values makes key order and spacing irrelevant, and nlohmann::json compares
    // integers and floating numbers by value, so the 900 of the TOML text may be written as 900 or
    // 900.0.
    EXPECT_EQ(named["axes"], nlohmann::json::parse(R"([{"axis": 1, "name": "X, left",
        "unit": "mm", "counts_per_unit": 100.0, "max_position": 900.0}])"));
    EXPECT_EQ(named["programs"][0]["entries"][0]["axes"][0]["name"], "X, left");
    // The project file must be gone before the next run, which expects an empty "axes" array and
    // would otherwise list axis 1 again.
    fs::remove(dir.path() + "/tavo.toml");
    r = dir.run(kTavo + " report --format=json -o model.json m.hll");
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json model = nlohmann::json::parse(dir.read("model.json"));
    // The sizes are asserted, not just expected, because indexing a const json array past its end
    // is undefined. The size of 1 also shows that plc_program is not listed as a program of its
    // own.
    ASSERT_EQ(model["programs"].size(), 1u);
    const nlohmann::json& entries = model["programs"][0]["entries"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["kind"], "move");
    EXPECT_EQ(entries[0]["axes"][0]["block"]["tl"], 1000);
    EXPECT_EQ(entries[0]["axes"][0]["phases"][0]["v0"], 5000.0);
    // The branch on var1 has no place on a fixed time line, so the model holds a gap there. It
    // begins at 200 ms, where the 1000 samples of the move end.
    EXPECT_EQ(entries[1]["kind"], "gap");
    EXPECT_EQ(entries[1]["from_ms"], 200.0);
    EXPECT_EQ(model["download_written"], false);
    EXPECT_EQ(model["axes"], nlohmann::json::array());
    r = dir.run(kTavo + " report --format=xml m.hll");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("invalid argument 'xml' for '--format'"), std::string::npos);
}

TEST(Tavo, StandardInput) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/proj");
    // The include is broken on purpose: the error it causes, with its path in front, shows which
    // axes.inc was read. The directory of the run has none.
    dir.write("proj/axes.inc", "  bogus\n");
    dir.write("in.hll", kGood);
    // proj/main.hll is never created. The name only stands for the text on standard input, in
    // messages and as the starting point for includes.
    Outcome r = dir.run(kTavo + " check --stdin-name proj/main.hll - < in.hll");
    EXPECT_EQ(r.status, 1);
    // Includes are looked for beside the name standard input was given.
    EXPECT_NE(r.err.find("proj/axes.inc:1:3: error: Invalid identifier"), std::string::npos)
        << r.err;
    // The doubled backslashes leave \n for the shell's printf, which turns it into line ends.
    // Without --stdin-name a program that includes nothing still checks, and must do so without a
    // word on standard error.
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
    // The text is a valid program, so only its name is in the way: building twin.LOD would write
    // the download file twin.LOD over the source. The contents are compared again after the loop
    // to show that the refusal came before any writing.
    dir.write("twin.LOD", "plc_program:\nend\n");
    fs::create_directories(dir.path() + "/adir.hll");
    struct Case {
        std::string args, err;
    };
    // A plain file given as the output directory gets tavo's own lower-case wording, while a path
    // that leads through a plain file, afile/sub, gets the system's "Not a directory".
    const std::vector<Case> cases = {
        {"build adir.hll", "tavo build: adir.hll: cannot read the source: it is a directory"},
        {"build prog.hll -o afile", "tavo build: afile: not a directory"},
        {"build prog.hll -o afile/sub", "tavo build: afile/sub: Not a directory"},
        {"build twin.LOD", "the source is one of its own outputs"},
        {"build prog.hll --depfile nowhere/prog.d", "nowhere/prog.d: cannot write the depfile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = dir.run(kTavo + " " + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Exactly one line end: the refusal may not be followed by a usage hint or a count of
        // errors.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(dir.read("twin.LOD"), "plc_program:\nend\n");
    // The outputs are several files; "-" (standard output) is no place for them.
    Outcome r = dir.run(kTavo + " build prog.hll -o -");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("-o names a directory"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("-"));
}

TEST(Tavo, NinjaReadsTheDepfile) {
    WorkDir dir;
    // 'command -v' is a shell builtin that fails when the program is not on the path, so a machine
    // without ninja skips the test and does not fail it.
    if (dir.run("command -v ninja").status != 0) GTEST_SKIP() << "ninja is not installed";
    dir.write("prog.hll", kGood);
    dir.write("axes.inc", "  offset(4)\n");
    // With 'deps = gcc' ninja reads the depfile after the command and stores its contents in its
    // own log. The directory out is not created here, because ninja makes the directories of its
    // outputs before it runs a command.
    dir.write("build.ninja",
              "rule tavo\n"
              "  command = " +
                  kTavo +
                  " build $in -o out --depfile $dep\n"
                  "  depfile = $dep\n"
                  "  deps = gcc\n"
                  "build out/prog.LOD out/prog.LST: tavo prog.hll\n"
                  "  dep = out/prog.d\n");
    Outcome r = dir.run("ninja");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = dir.run("ninja");
    EXPECT_NE(r.out.find("no work to do"), std::string::npos) << r.out;
    // Ninja keeps the include in its own log and rebuilds when it changes.
    dir.run("touch -d '+10 seconds' axes.inc");
    r = dir.run("ninja");
    EXPECT_EQ(r.status, 0) << r.out;
    // The rule has no description, so ninja prints the command itself; finding it in the output
    // shows that the build ran again.
    EXPECT_NE(r.out.find("build prog.hll"), std::string::npos) << r.out;
    EXPECT_NE(dir.run("ninja -t deps").out.find("axes.inc"), std::string::npos);
}

TEST(Tavo, DepfileDrivesMake) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/hll");
    fs::create_directories(dir.path() + "/out");
    // m(3) is a macro from hll/system.lib, so the program depends on the library without naming
    // it. That dependency can reach make only through the depfile.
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
    // Both outputs are targets, and the files read besides the source each get an empty rule. Make
    // takes a target without prerequisites or recipe as updated when it does not exist, so a
    // deleted include does not stop it with "No rule to make target".
    EXPECT_EQ(dir.read("out/prog.d"),
              "out/prog.LOD out/prog.LST: prog.hll axes.inc hll/system.lib\n"
              "\naxes.inc:\n\nhll/system.lib:\n");
    r = dir.run(make);
    EXPECT_NE(r.out.find("is up to date"), std::string::npos) << r.out;
    // Changing an include file, the library or the source rebuilds;
    // a file the program does not use does not.
    // (Times set ahead, so no test waits for the clock.)
    int ahead = 10;
    // Each round dates one file ahead of the outputs and then the outputs ahead of that file.
    // axes.inc goes to +10 s and the outputs to +15, the library to +20 and the outputs to +25,
    // and so on.
    for (const char* touched : {"axes.inc", "hll/system.lib", "other.inc", "prog.hll"}) {
        SCOPED_TRACE(touched);
        dir.run("touch -d '+" + std::to_string(ahead) + " seconds' " + touched);
        r = dir.run(make);
        bool rebuilt = r.out.find("build prog.hll") != std::string::npos;
        EXPECT_EQ(rebuilt, std::string(touched) != "other.inc") << r.out;
        // A rebuild gives the outputs the present time, which is older than the file just touched.
        // Left so, the next make would rebuild whatever was touched, and the other.inc round would
        // fail.
        dir.run("touch -d '+" + std::to_string(ahead + 5) + " seconds' out/prog.LOD out/prog.LST");
        ahead += 10;
    }
    // An include file renamed, and the source changed to match: make goes on
    // past the name the old depfile still holds.
    dir.run("mv axes.inc motion.inc");
    dir.write("prog.hll", "#include \"motion.inc\"\nplc_program:\n  m(3)\nend\n");
    // Writing the source gave it the present time, older than the outputs, which stand at +45 s
    // after the loop. At +50 s it is newer, and make has a reason to run.
    dir.run("touch -d '+" + std::to_string(ahead) + " seconds' prog.hll");
    r = dir.run(make);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir.read("out/prog.d").find("motion.inc"), std::string::npos);
}

// A tree of programs built by a pattern rule into a directory that does not
// exist yet: sources told apart by a dotted part get outputs of their own,
// and a second make finds everything current.
TEST(Tavo, MakeBuildsATreeOfDottedNames) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/src");
    dir.write("src/axes.inc", "  offset(4)\n");
    // The dotted names share the part before the first dot. If the output name were cut there,
    // cell.v1 and cell.v2 would both write out/cell.LOD, which must not exist below.
    const std::vector<std::string> names = {"cell.v1", "cell.v2", "feeder"};
    for (const std::string& name : names) dir.write("src/" + name + ".hll", kGood);
    dir.write("Makefile",
              "TAVO ?= tavo\n"
              "PROGS := $(patsubst src/%.hll,out/%.LOD,$(wildcard src/*.hll))\n"
              "all: $(PROGS)\n"
              "DEP = out/$*.d\n"
              "out/%.LOD: src/%.hll\n"
              "\t$(TAVO) build $< -o out --depfile $(DEP)\n"
              "-include $(PROGS:.LOD=.d)\n");
    const std::string make = "make --no-print-directory TAVO=" + kTavo;
    Outcome r = dir.run(make);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dir.exists("out/" + name + ".LOD") && dir.exists("out/" + name + ".LST"));
    }
    EXPECT_FALSE(dir.exists("out/cell.LOD"));
    r = dir.run(make);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Nothing to be done"), std::string::npos) << r.out;
    // An unwritable depfile path: the build fails and leaves no download
    // file that make would take for current.
    dir.run("touch -d '+10 seconds' src/feeder.hll && rm out/feeder.LOD");
    // DEP on the command line overrides the one in the Makefile. feeder.LOD was removed just
    // before, so if it is there afterwards this failing run wrote it. The status checked below is
    // make's own, so it is only required not to be 0.
    r = dir.run(make + " out/feeder.LOD DEP=/nonexistent/feeder.d");
    EXPECT_NE(r.err.find("/nonexistent/feeder.d: cannot write the depfile"), std::string::npos)
        << r.err;
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(dir.exists("out/feeder.LOD"));
}

// "-" where a file is written means standard output: nothing named "-".
TEST(Tavo, DashIsStandardOutput) {
    WorkDir dir;
    dir.write("prog.hll", kGood);
    dir.write("axes.inc", "  offset(4)\n");
    Outcome r = dir.run(kTavo + " build prog.hll --log -");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0 Errors"), std::string::npos) << r.out;
    r = dir.run(kTavo + " build prog.hll --depfile -");
    // Standard output is compared whole, so a build with '--depfile -' may print nothing else
    // there and the text can be piped on as it is.
    EXPECT_EQ(r.out, "prog.LOD prog.LST: prog.hll axes.inc\n\naxes.inc:\n");
    // With no --format the report is HTML, which the start of the output shows.
    r = dir.run(kTavo + " report prog.hll -o -");
    EXPECT_EQ(r.out.rfind("<!DOCTYPE html>", 0), 0u) << r.out.substr(0, 80);
    EXPECT_FALSE(dir.exists("-"));
}

// SOURCE_DATE_EPOCH fixes the listing's date (in UTC), in both drivers, so
// two builds of one source give the same bytes.
TEST(Tavo, SourceDateEpochFixesTheListing) {
    WorkDir dir;
    dir.write("prog.hll", "plc_program:\n  var1 = 2\nend\n");
    const std::string tavoc = std::string("'") + TAVOC_BINARY + "'";
    // 86399 is one second short of a day (24 * 3600 - 1), so UTC gives 23:59:59 on the first of
    // January. A conversion to local time shows another hour, and east of Greenwich another day.
    ASSERT_EQ(dir.run("SOURCE_DATE_EPOCH=86399 " + kTavo + " build prog.hll").status, 0);
    const std::string first = dir.read("prog.LST");
    EXPECT_NE(first.find("Thu Jan  1 23:59:59 1970"), std::string::npos) << first;
    // The listing's time has seconds, so after this pause a date taken from the clock would differ
    // from the first listing.
    dir.run("sleep 1");
    ASSERT_EQ(dir.run("SOURCE_DATE_EPOCH=86399 " + kTavo + " build prog.hll").status, 0);
    EXPECT_EQ(dir.read("prog.LST"), first);
    ASSERT_EQ(dir.run("SOURCE_DATE_EPOCH=86399 " + tavoc + " prog.hll").status, 0);
    EXPECT_EQ(dir.read("prog.LST"), first);
    // Not a count of seconds: the clock's date, as without it.
    ASSERT_EQ(dir.run("SOURCE_DATE_EPOCH=soon " + kTavo + " build prog.hll").status, 0);
    EXPECT_EQ(dir.read("prog.LST").find("1970"), std::string::npos);
}

// Every kind of message at its place, as tavo check prints it: the caret on
// the token the message is about, and the notes after the caret line.
TEST(Tavo, EveryMessageAtItsPlace) {
    struct Case {
        const char* what;
        std::string source;    // prog.hll
        std::string expected;  // the whole of standard error
    };
    const std::string prog = "plc_program:\nend\nprog1:\n";
    // The echoed source line is moved right by one blank, and the caret with it: column 59 has 59
    // blanks before the caret. In the first case mask 3 selects axes 1 and 2, and column 59 is the
    // second axis's 1010; the first axis's 1000 at column 29 is a multiple of 5 ms and draws no
    // warning.
    const std::vector<Case> cases = {
        {"the value a warning concerns, and its axis",
         prog + "  linear(3, 0, 0, 500, 1.0, 1000, 0.0015, 0, 0, 500, 1.0, 1010, 0.0015)\nend\n",
         "prog.hll:4:59: warning: T is truncated. T is not a multiple of 5ms\n"
         "   linear(3, 0, 0, 500, 1.0, 1000, 0.0015, 0, 0, 500, 1.0, 1010, 0.0015)\n"
         "                                                           ^~~~\n"
         "prog.hll:4:59: note: Truncated T = 1000.000000 * 1.000000 (200\xc2\xb5s)\n"
         "prog.hll:4:59: note: for axis 2\n"
         "0 errors and 1 warning generated.\n"},
        {"the word an error names",
         "plc_program:\n  run_m_program(sub1)\nend\nsub1:\n  ret()\nend\n",
         "prog.hll:2:17: error: Cannot run a subroutine\n"
         "   run_m_program(sub1)\n"
         "                 ^~~~\n"
         "1 error and 0 warnings generated.\n"},
        {"the keyword of a statement-level error", "plc_program:\n  delay(100)\nend\n",
         "prog.hll:2:3: error: Illegal Instruction in PLC\n"
         "   delay(100)\n"
         "   ^~~~~\n"
         "1 error and 0 warnings generated.\n"},
        {"a single blank after the label", "plc_program:\n  print(1 2)\nend\n",
         "prog.hll:2:11: error: ',' Expected\n"
         "   print(1 2)\n"
         "           ^\n"
         "1 error and 0 warnings generated.\n"},
        {"the nearest keyword", prog + "  axmvoe(1, 2)\nend\n",
         "prog.hll:4:3: error: Invalid identifier\n"
         "   axmvoe(1, 2)\n"
         "   ^~~~~~\n"
         "prog.hll:4:3: note: did you mean 'axmove'?\n"
         "1 error and 0 warnings generated.\n"},
        {"an unmatched block at its opening line", prog + "  while (var1 < 3)\n  var2 = 1\nend\n",
         "prog.hll:4:3: error: 1 WHILE statement without WEND statement\n"
         "   while (var1 < 3)\n"
         "   ^~~~~\n"
         "1 error and 0 warnings generated.\n"},
        {"the definition a line used", "#define move axmvoe\n" + prog + "  move(1, 2)\nend\n",
         "prog.hll:5:3: error: Invalid identifier\n"
         "   move(1, 2)\n"
         "   ^~~~\n"
         "prog.hll:5:3: note: did you mean 'axmove'?\n"
         "prog.hll:1:9: note: 'move' is defined as 'axmvoe'\n"
         " #define move axmvoe\n"
         "         ^~~~\n"
         "1 error and 0 warnings generated.\n"},
        {"the include chain", "#include \"a.inc\"\nplc_program:\nend\n",
         "In file included from prog.hll:1:\n"
         "a.inc:2:3: error: Invalid identifier\n"
         "   bogus(1)\n"
         "   ^~~~~\n"
         "1 error and 0 warnings generated.\n"},
        {"the macro body line an expansion came from", prog + "  lamp(1)\nend\n",
         "prog.hll:4:3: error: Invalid identifier\n"
         "   lamp(1)\n"
         "   ^~~~\n"
         "hll/system.lib:3:3: note: in expansion of macro 'lamp' from hll/system.lib:3\n"
         "   frob(n)\n"
         "   ^~~~\n"
         "1 error and 0 warnings generated.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        dir.write("prog.hll", c.source);
        // The broken include and the broken macro are there for every case, though only one case
        // uses each. A macro that is not expanded gives no message, so the others are unaffected.
        dir.write("a.inc", "  var1 = 2\n  bogus(1)\n");
        fs::create_directories(dir.path() + "/hll");
        dir.write("hll/system.lib", "#start_macro\nlamp(n)\n  frob(n)\n#end_macro\n");
        // Standard error is compared whole, so colour codes or lines from additional checks would
        // break the match; both are switched off.
        Outcome r = dir.run(kTavo + " check --color=never --checks=none prog.hll");
        EXPECT_EQ(r.err, c.expected);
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
    // "-" is standard input.
    EXPECT_EQ(dir.run(kTavo + " dump - < prog.LOD").out, a.out);
    // A source is readable but is no download file, which counts as a bad input (1), not a bad
    // command line (2). The message must begin with 'tavo dump', the command as the user typed it.
    Outcome bad = dir.run(kTavo + " dump prog.hll");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("tavo dump: prog.hll:", 0), 0u) << bad.err;
}

}  // namespace
}  // namespace tavoc::test
