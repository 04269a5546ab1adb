// tavo fmt as a user runs it: files rewritten in place (mode, links and the
// file itself safe), --check and --diff changing nothing, standard input,
// directories, and the exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

// Runs "tavo fmt" through a shell in a temporary directory and checks exit status, both output
// streams and the files left on disk. The helper sh() gathers the first three into an Outcome; the
// tests then read the files back through WorkDir. Most inputs are an untidy program and its
// formatted twin, so a rewrite shows as the one turning into the other and an untouched file as no
// change at all.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Since popen captures standard output alone, standard error goes to a file in dir that is read
// afterwards and removed, so later directory listings do not see it. XDG_CONFIG_HOME points inside
// dir to keep the user's own configuration out of the result. Both the variable and the
// redirection bind to one simple command, so command must not be a list or a pipeline; a "< file"
// of its own is fine.
Outcome sh(const std::string& dir, const std::string& command) {
    std::string err_file = dir + "/.stderr";
    std::string line = "cd '" + dir + "' && XDG_CONFIG_HOME='" + dir + "/config' " + command +
                       " 2>'" + err_file + "'";
    Outcome r;
    FILE* p = popen(line.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Standard output is drained first, so the child cannot block on a full pipe. pclose then
    // waits for the shell, which makes the error file complete before it is opened. A shell ended
    // by a signal leaves -1.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    FILE* e = fopen(err_file.c_str(), "r");
    while (e && (n = fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
    // If the cd failed, the redirection never ran and there is no file; err then stays empty.
    if (e) fclose(e);
    fs::remove(err_file);
    return r;
}

const std::string kTavo = std::string("'") + TAVO_BINARY + "'";
// Differs from kTidy in the indent (two blanks against four) and in the blanks around '='.
const char kMessy[] = "plc_program:\n  var1=1\nend\n";
const char kTidy[] = "plc_program:\n    var1 = 1\nend\n";

TEST(TavoFmt, RewritesInPlaceKeepingModeAndLinks) {
    WorkDir dir;
    dir.write("a.hll", kMessy);
    dir.write("b.hll", kTidy);
    // A mode without any right for others shows whether the rewritten file kept its mode or got a
    // usual default such as 0644.
    chmod((dir.path() + "/a.hll").c_str(), 0640);
    fs::create_symlink("a.hll", dir.path() + "/link.hll");
    Outcome r = sh(dir.path(), kTavo + " fmt link.hll b.hll");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("a.hll"), kTidy);
    // is_symlink looks at the link itself, so a link replaced by a regular file fails here even if
    // its text is right.
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/link.hll"));
    struct stat st;
    ASSERT_EQ(stat((dir.path() + "/a.hll").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing left beside the files.
    int entries = 0;
    // The three expected entries are a.hll, b.hll and link.hll. A hidden leftover counts 100,
    // giving 103 instead of 3, and a visible one gives 4.
    for (const auto& e : fs::directory_iterator(dir.path()))
        entries += e.path().filename().string().starts_with(".") ? 100 : 1;
    EXPECT_EQ(entries, 3);
}

TEST(TavoFmt, CheckAndDiffChangeNothing) {
    WorkDir dir;
    fs::create_directories(dir.path() + "/src/hll");
    dir.write("src/a.hll", kMessy);
    dir.write("src/b.inc", kTidy);
    // Spaced as untidily as kMessy, yet the check of the directory must not list it.
    dir.write("src/hll/system.lib", "#start_macro\nm(a)\n  var1=a\n#end_macro\n");
    Outcome check = sh(dir.path(), kTavo + " fmt --check src");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "src/a.hll\n");
    Outcome diff = sh(dir.path(), kTavo + " fmt --diff src/a.hll");
    // Unlike --check, --diff returns 0 even when there are differences.
    EXPECT_EQ(diff.status, 0);
    EXPECT_EQ(diff.out,
              "--- src/a.hll\n+++ src/a.hll\n@@ -1,3 +1,3 @@\n plc_program:\n-  var1=1\n"
              "+    var1 = 1\n end\n");
    EXPECT_EQ(dir.read("src/a.hll"), kMessy);
    EXPECT_EQ(dir.read("src/hll/system.lib"), "#start_macro\nm(a)\n  var1=a\n#end_macro\n");
    // Only this run may write. The check after it shows that the formatter accepts its own output.
    EXPECT_EQ(sh(dir.path(), kTavo + " fmt src").status, 0);
    EXPECT_EQ(sh(dir.path(), kTavo + " fmt --check src").status, 0);
}

TEST(TavoFmt, StandardInputAndErrors) {
    WorkDir dir;
    dir.write("in.hll", kMessy);
    dir.write("tidy.hll", kTidy);
    // An illegal definition stops every compilation before a line is read.
    const char unchecked[] = "#define A 1 ;why\nplc_program:\n var1=A\nend\n";
    dir.write("unchecked.hll", unchecked);
    // An empty err matches whatever is on standard error, since find("") returns 0; out has to
    // match in full.
    struct Case {
        std::string args;
        int status;
        std::string out;  // exactly
        std::string err;  // a part of it
    };
    // Status 1 means --check found something to change, 2 that an operand or the command line
    // failed. The last case has both, and 2 wins while in.hll is still listed.
    const Case cases[] = {
        {"fmt - < in.hll", 0, kTidy, ""},
        {"fmt --check - < in.hll", 1, "<stdin>\n", ""},
        {"fmt --check --stdin-name=a/in.hll - < in.hll", 1, "a/in.hll\n", ""},
        {"fmt --check - < tidy.hll", 0, "", ""},
        {"fmt --diff - < tidy.hll", 0, "", ""},
        {"fmt --diff - < in.hll", 0,
         "--- <stdin>\n+++ <stdin>\n@@ -1,3 +1,3 @@\n plc_program:\n-  var1=1\n+    var1 = 1\n "
         "end\n",
         ""},
        // Left as it is, with a message; nothing that would change.
        {"fmt --check unchecked.hll", 0, "", "tavo fmt: unchecked.hll: left as it is"},
        {"fmt", 2, "", "tavo fmt: no file given"},
        {"fmt - - < in.hll", 2, "", "standard input can be given once"},
        {"fmt --stdin-name", 2, "", "'--stdin-name' requires an argument"},
        {"fmt --frob a.hll", 2, "", "unrecognized option '--frob'"},
        // The other operands are still formatted; the status tells.
        {"fmt --check missing.hll in.hll", 2, "in.hll\n",
         "tavo fmt: missing.hll: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome o = sh(dir.path(), kTavo + " " + c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.out, c.out);
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
    EXPECT_EQ(dir.read("in.hll"), kMessy);
    EXPECT_EQ(sh(dir.path(), kTavo + " fmt unchecked.hll").status, 0);
    EXPECT_EQ(dir.read("unchecked.hll"), unchecked);
    // A directory that cannot be written keeps the file as it was.
    if (geteuid() != 0) {
        fs::create_directories(dir.path() + "/ro");
        dir.write("ro/a.hll", kMessy);
        // Without the write bit no name can be added to or replaced in ro, though a.hll keeps its
        // own mode. Root is not held back by these bits, hence the test for the user above.
        chmod((dir.path() + "/ro").c_str(), 0555);
        Outcome o = sh(dir.path(), kTavo + " fmt ro/a.hll");
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("the file is unchanged"), std::string::npos) << o.err;
        EXPECT_EQ(dir.read("ro/a.hll"), kMessy);
        // Entries of ro cannot be removed until the write bit is back. The expectations before
        // this do not end the test, so it is reached even when they fail.
        chmod((dir.path() + "/ro").c_str(), 0755);
    }
}

TEST(TavoFmt, ProjectFileSetsTheIndent) {
    // The project file governing a source gives the indent; a bad one is
    // its located message and status 2, the file unchanged.
    WorkDir dir;
    dir.write("tavo.toml", "[format]\nindent = 2\n");
    // The input has no indent at all, so the result shows the setting: endif one level in at 2
    // blanks, the body of the if two levels in at 4.
    dir.write("a.hll", "plc_program:\nif (var1>1)\nvar1=1\nendif\nend\n");
    Outcome r = sh(dir.path(), kTavo + " fmt a.hll");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("a.hll"), "plc_program:\n  if (var1 > 1)\n    var1 = 1\n  endif\nend\n");
    dir.write("tavo.toml", "[format]\nindent = \"x\"\n");
    // Puts untidy text back, as the first run left the file formatted and a second rewrite would
    // not show.
    dir.write("a.hll", kMessy);
    r = sh(dir.path(), kTavo + " fmt a.hll");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("tavo.toml:2:"), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("a.hll"), kMessy);
}

}  // namespace
}  // namespace tavoc::test
