// The project file read into its struct: every key, the first problem of a
// bad file at its line and column, and the look-up from a source's
// directory upwards.
#include "project/project.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "support/workdir.h"

namespace tavo {
namespace {

// Axis 1 has every axis key, axis 4 only a name, and axes 2 and 3 are left out, so set and unset
// values can be told apart. The three rules use one level each, and the paths are relative except
// for /abs/inc.
const char kEveryKey[] = R"(include = ["lib", "vendor/inc", "/abs/inc"]
library = "hll/system.lib"
options = "registry.reg"
turbo = true
output = "build"

[checks]
axis-desync = "error"
unused-label = "allow"
machine-limit = "warn"

[axis.1]
name = "X"
unit = "mm"
counts_per_unit = 1000.0
min_position = -1000
max_position = 250000
max_velocity = 200000
max_acceleration = 2000000
max_jerk = 50000000

[axis.4]
name = "C"

[format]
indent = 2
)";

TEST(ProjectFile, EveryKeyIsRead) {
    Project p;
    ProjectError e;
    ASSERT_TRUE(parse_project(kEveryKey, "cell/tavo.toml", p, e)) << e.text();
    EXPECT_EQ(p.file, "cell/tavo.toml");
    EXPECT_EQ(p.dir, "cell");
    // Relative names are taken from the directory of the project file, not from the working
    // directory: with cell/tavo.toml, "lib" becomes "cell/lib". An absolute name stays as it is.
    // The library, options and output paths below follow the same rule for relative names.
    EXPECT_EQ(p.include, (std::vector<std::string>{"cell/lib", "cell/vendor/inc", "/abs/inc"}));
    EXPECT_EQ(p.library, "cell/hll/system.lib");
    EXPECT_EQ(p.options, "cell/registry.reg");
    EXPECT_EQ(p.output, "cell/build");
    EXPECT_EQ(p.turbo, true);
    EXPECT_EQ(p.checks.size(), 3u);
    EXPECT_EQ(p.checks.at("axis-desync"), RuleLevel::error);
    EXPECT_EQ(p.checks.at("unused-label"), RuleLevel::allow);
    EXPECT_EQ(p.checks.at("machine-limit"), RuleLevel::warn);
    // The file counts axes from 1 and the array from 0, so [axis.1] fills axes[0] and [axis.4]
    // fills axes[3].
    const AxisSettings& x = p.axes[0];
    EXPECT_EQ(x.name, "X");
    EXPECT_EQ(x.unit, "mm");
    EXPECT_EQ(x.counts_per_unit, 1000.0);
    // The file writes this limit as a TOML integer; number keys take integers as well as floats.
    EXPECT_EQ(x.min_position, -1000.0);
    EXPECT_EQ(x.max_position, 250000.0);
    EXPECT_EQ(x.max_velocity, 200000.0);
    EXPECT_EQ(x.max_acceleration, 2000000.0);
    EXPECT_EQ(x.max_jerk, 50000000.0);
    // An axis without a table keeps its values unset rather than zero or empty.
    EXPECT_FALSE(p.axes[1].name.has_value());
    EXPECT_EQ(p.axes[3].name, "C");
    EXPECT_FALSE(p.axes[3].max_velocity.has_value());
    EXPECT_EQ(p.format_indent(), 2);

    // An empty file, and the starter file (all of it commented out), set
    // nothing.
    for (const std::string& text : {std::string(), starter_project_text()}) {
        // p still holds everything from the parse above, so these checks also show that
        // parse_project clears old values instead of adding to them.
        ASSERT_TRUE(parse_project(text, "tavo.toml", p, e)) << e.text();
        EXPECT_TRUE(p.include.empty());
        EXPECT_FALSE(p.library || p.options || p.output || p.turbo || p.indent);
        EXPECT_TRUE(p.checks.empty());
        // With no [format] table the indent itself stays unset, and format_indent supplies the
        // default.
        EXPECT_EQ(p.format_indent(), kDefaultIndent);
    }
    // The starter shows every key, each ready to be uncommented.
    std::string starter = starter_project_text();
    std::string uncommented;
    // Walks the starter line by line. It relies on the text ending in a line break: i then lands
    // exactly on size() and the loop ends.
    for (size_t i = 0; i < starter.size();) {
        size_t nl = starter.find('\n', i);
        std::string line = starter.substr(i, nl - i);
        // A commented-out setting is told from prose by its form: it starts with "# ", holds '='
        // or '[' and has no ':'. Thus "# turbo = true" becomes "turbo = true", while an explaining
        // line with a colon is left out. New prose in the starter has to keep to this, or it would
        // be parsed as TOML.
        if (line.rfind("# ", 0) == 0 && line.find_first_of("=[") != std::string::npos &&
            line.find(':') == std::string::npos)
            uncommented += line.substr(2) + "\n";
        i = nl + 1;
    }
    ASSERT_TRUE(parse_project(uncommented, "tavo.toml", p, e)) << e.text() << "\n" << uncommented;
    EXPECT_TRUE(p.library && p.options && p.output && p.turbo && p.indent);
    // max_jerk stands in for the axis keys here; the parse above already shows that all
    // uncommented lines are valid together.
    EXPECT_FALSE(p.include.empty() || p.checks.empty() || !p.axes[0].max_jerk);
}

// Every text must be refused. The position depends on the kind of problem: an unknown key is
// reported at the key, a wrong value at the value.
TEST(ProjectFile, FirstProblemAtItsLineAndColumn) {
    struct Case {
        std::string text;
        std::string message;  // the whole located message
    };
    const std::vector<Case> cases = {
        {"librar = \"x.lib\"\n",
         "p/tavo.toml:1:1: error: unknown key 'librar' (known: include, library, options, turbo, "
         "output, [checks], [axis.N], [format])"},
        {"turbo = \"yes\"\n",
         "p/tavo.toml:1:9: error: 'turbo' must be a boolean (true or false), not a string"},
        {"include = \"lib\"\n",
         "p/tavo.toml:1:11: error: 'include' must be an array of directory names, not a string"},
        {"include = [\"lib\", 3]\n",
         "p/tavo.toml:1:19: error: 'include' must be a string, not an integer"},
        {"library = \"\"\n", "p/tavo.toml:1:11: error: 'library' must name a file, not be empty"},
        {"\n[axis.5]\nname = \"U\"\n",
         "p/tavo.toml:2:7: error: no axis '5': the controller has the axes 1 to 4 ([axis.1] to "
         "[axis.4])"},
        {"[axis.0]\n",
         "p/tavo.toml:1:7: error: no axis '0': the controller has the axes 1 to 4 "
         "([axis.1] to [axis.4])"},
        {"[axis.1]\nname = \"X\"\nspeed = 3\n",
         "p/tavo.toml:3:1: error: unknown key 'axis.1.speed' (known: name, unit, counts_per_unit, "
         "min_position, max_position, max_velocity, max_acceleration, max_jerk)"},
        {"[axis.2]\nmax_velocity = \"fast\"\n",
         "p/tavo.toml:2:16: error: 'axis.2.max_velocity' must be a number, not a string"},
        {"[axis.2]\nmax_jerk = -5\n",
         "p/tavo.toml:2:12: error: 'axis.2.max_jerk' must be greater than 0"},
        {"[axis.2]\ncounts_per_unit = 0\n",
         "p/tavo.toml:2:19: error: 'axis.2.counts_per_unit' must be greater than 0"},
        {"[axis.3]\nmax_position = nan\n",
         "p/tavo.toml:2:16: error: 'axis.3.max_position' must be a finite number"},
        {"[axis.3]\nmin_position = 10\nmax_position = 5\n",
         "p/tavo.toml:3:16: error: 'axis.3.min_position' is above 'axis.3.max_position'"},
        {"axis = 4\n", "p/tavo.toml:1:8: error: 'axis' must be a table, not an integer"},
        {"[checks]\naxis-desync = \"loud\"\n",
         "p/tavo.toml:2:15: error: 'checks.axis-desync' must be \"allow\", \"warn\" or \"error\", "
         "not \"loud\""},
        {"[checks]\naxis-sync = \"error\"\n",
         "p/tavo.toml:2:1: error: no rule 'axis-sync' (the rules are listed in docs/checks.md)"},
        {"[format]\nindent = 0\n",
         "p/tavo.toml:2:10: error: 'format.indent' must be between 1 and 16"},
        {"[format]\nindent = 2.5\n",
         "p/tavo.toml:2:10: error: 'format.indent' must be an integer, not a number"},
        {"[format]\nwidth = 80\n",
         "p/tavo.toml:2:1: error: unknown key 'format.width' (known: indent)"},
        // TOML itself: the parser's own message at its place.
        {"turbo = true\nturbo = false\n", ""},
        {"include = [\"lib\"\n", ""},
        {"library = \"a\xff\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh objects for each case, so that no value or position is left over from the case
        // before.
        Project p;
        ProjectError e;
        ASSERT_FALSE(parse_project(c.text, "p/tavo.toml", p, e));
        if (!c.message.empty()) {
            EXPECT_EQ(e.text(), c.message);
        } else {
            // The wording of a syntax error is the TOML parser's own, so only its place and shape
            // are held fast.
            EXPECT_GT(e.line, 0);
            EXPECT_GT(e.column, 0);
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for the prefix with the file and line.
            EXPECT_EQ(e.text().rfind("p/tavo.toml:" + std::to_string(e.line) + ":", 0), 0u)
                << e.text();
            // The message has to fit on one line, even if the parser's own description does not.
            EXPECT_EQ(e.text().find('\n'), std::string::npos) << e.text();
        }
    }
}

TEST(ProjectFile, FoundFromTheSourceDirectoryUpwards) {
    tavoc::test::WorkDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() + "/a/b/c");
    // A neighbour whose name merely begins with tavo.toml must not be taken for the project file.
    fs::create_directories(dir.path() + "/a/tavo.toml.d");
    dir.write("a/tavo.toml", "turbo = true\n");
    tavoc::DiskFileSystem disk;
    const std::string root = dir.path();
    EXPECT_EQ(find_project_file(disk, root + "/a/b/c"), root + "/a/tavo.toml");
    // The search starts in the given directory itself, not in its parent.
    EXPECT_EQ(find_project_file(disk, root + "/a"), root + "/a/tavo.toml");
    // A nearer one wins; relative names stay relative (the working
    // directory is the work directory here).
    dir.write("a/b/tavo.toml", "");
    EXPECT_EQ(find_project_file(disk, root + "/a/b/c"), root + "/a/b/tavo.toml");
    EXPECT_EQ(find_project_file(disk, "a/b/c"), "a/b/tavo.toml");
    // The dots are resolved before the search: a/b/c/../.. is a, so the nearer file in a/b does
    // not count.
    EXPECT_EQ(find_project_file(disk, "a/b/c/../.."), "a/tavo.toml");
    // A directory of that name is no project file; none above the root.
    fs::remove(dir.path() + "/a/tavo.toml");
    // The file has to go before a directory can be made under the same name.
    fs::remove(dir.path() + "/a/b/tavo.toml");
    fs::create_directories(dir.path() + "/a/b/tavo.toml");
    EXPECT_EQ(find_project_file(disk, root + "/a/b/c"), "");

    Project p;
    ProjectError e;
    // Given the path directly, load_project reports the directory that the search passed over.
    // Such errors concern the file as a whole, so their text has no line or column.
    EXPECT_FALSE(load_project(disk, root + "/a/b/tavo.toml", p, e));
    EXPECT_EQ(e.text(), root + "/a/b/tavo.toml: error: the project file is a directory");
    // e is used again, and its text must then describe only the second failure.
    EXPECT_FALSE(load_project(disk, root + "/none.toml", p, e));
    EXPECT_EQ(e.text(), root + "/none.toml: error: no such project file");
}

}  // namespace
}  // namespace tavo
