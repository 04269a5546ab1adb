// Inputs that are no regular file or that cannot be read, in every front
// end: a FIFO (whose open would wait for a writer for ever) as an include
// file or as the macro library, a file that opens but refuses reads, and a
// source the user may not read. Every run is bounded in time; none may
// hang, and none may take what it could not read as an empty file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "lsp/lsp_client.h"
#include "lsp/text.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const char kProgram[] = "plc_program:\n  var1 = 2\nend\n";

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(UnusualInputs, FifoAsIncludeOrLibraryNeverBlocks) {
    struct Case {
        const char* what;
        const char* fifo;  // where the FIFO stands
        bool included;     // named by an #include (else it is the library)
        std::string command;
        int status;
        std::string log_tail;  // of WINDOWS.TXT, for tavoc
        std::string err;       // a text standard error holds
    };
    const Case cases[] = {
        {"tavoc, include", "ff.inc", true, tavoc_command() + " prog", 0,
         "\n ERROR: Unable to open INCLUDE FILE ff.inc! \n\n", ""},
        {"tavo build, include", "ff.inc", true, tavo_command() + " build prog.hll", 2, "",
         "prog.hll:1:1: error: Unable to open INCLUDE FILE ff.inc!"},
        {"tavo check, include", "ff.inc", true, tavo_command() + " check prog.hll", 2, "",
         "Unable to open INCLUDE FILE ff.inc!"},
        // A library that is no regular file is no library: the program
        // compiles without macros.
        {"tavoc, library", "hll/system.lib", false, tavoc_command() + " prog", 0,
         " Program checksum = 157h\n", ""},
        {"tavo build, library", "lib.fifo", false,
         tavo_command() + " build --library lib.fifo prog.hll", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        fs::create_directories(dir.path() + "/hll");
        ASSERT_EQ(mkfifo((dir.path() + "/" + c.fifo).c_str(), 0644), 0);
        dir.write("prog.hll",
                  (c.included ? std::string("#include \"") + c.fifo + "\"\n" : "") + kProgram);
        Outcome r = dir.run("timeout 20 " + c.command);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.log_tail.empty()) {
            EXPECT_TRUE(ends_with(dir.read("WINDOWS.TXT"), c.log_tail)) << dir.read("WINDOWS.TXT");
            EXPECT_EQ(dir.markers(), c.included ? "EO" : "O");
        }
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST(UnusualInputs, FifoIncludeInTheLanguageServer) {
    WorkDir dir;
    ASSERT_EQ(mkfifo((dir.path() + "/ff.inc").c_str(), 0644), 0);
    const std::string uri = lsp::path_to_uri(dir.path() + "/prog.hll");
    LspClient c;
    ASSERT_FALSE(initialize(c, dir.path()).is_null());
    for (int version = 1; version <= 2; ++version) {
        // Each version is compiled: the worker is not stuck on the FIFO.
        std::string text = "#include \"ff.inc\"\n" + std::string(kProgram);
        if (version == 2) text += "bogus\n";
        if (version == 1)
            open_document(c, uri, text);
        else
            c.notify("textDocument/didChange",
                     {{"textDocument", {{"uri", uri}, {"version", 2}}},
                      {"contentChanges", json::array({{{"text", text}}})}});
        auto diags = c.diagnostics_for(uri);
        ASSERT_TRUE(diags.has_value()) << "version " << version;
        std::string all = (*diags).dump();
        EXPECT_NE(all.find("Unable to open INCLUDE FILE ff.inc"), std::string::npos) << all;
    }
    auto down = c.request("shutdown", nullptr);
    ASSERT_TRUE(down.has_value());
    c.notify("exit", nullptr);
    EXPECT_EQ(c.finish(10000, false), 0);
}

// /proc/self/mem opens as a regular file but every read from its start
// fails: a stop with the reason, never a program built without its text.
TEST(UnusualInputs, IncludeThatCannotBeReadStops) {
    if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem";
    WorkDir dir;
    dir.write("prog.hll", "#include \"/proc/self/mem\"\n" + std::string(kProgram));
    Outcome t = dir.run("timeout 20 " + tavo_command() + " build prog.hll");
    EXPECT_EQ(t.status, 2);
    EXPECT_NE(t.err.find("prog.hll:1:1: error: Unable to read INCLUDE FILE /proc/self/mem: "
                         "Input/output error!"),
              std::string::npos)
        << t.err;
    EXPECT_FALSE(dir.exists("prog.LOD"));
    Outcome c = dir.run("timeout 20 " + tavoc_command() + " prog");
    EXPECT_EQ(c.status, 0);
    EXPECT_TRUE(
        ends_with(dir.read("WINDOWS.TXT"),
                  "\n ERROR: Unable to read INCLUDE FILE /proc/self/mem: Input/output error!\n\n"))
        << dir.read("WINDOWS.TXT");
    EXPECT_EQ(dir.markers(), "EO");
}

// A source without read permission, as a user who may not read it: tavo
// says why; tavoc keeps its classic text.
TEST(UnusualInputs, UnreadableSourceAsAnUnprivilegedUser) {
    if (system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    WorkDir dir;
    dir.write("prog.hll", kProgram);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(chmod((dir.path() + "/prog.hll").c_str(), 0600), 0);
    const std::string as_nobody =
        "setpriv --reuid=nobody --regid=nogroup --clear-groups "
        "--inh-caps=-all --bounding-set=-all ";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    Outcome t = dir.run(as_nobody + tavo_command() + " build prog.hll");
    EXPECT_EQ(t.status, 2);
    EXPECT_NE(t.err.find("tavo build: prog.hll: cannot open the source: Permission denied"),
              std::string::npos)
        << t.err;
    Outcome c = dir.run(as_nobody + tavoc_command() + " prog");
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(ends_with(dir.read("WINDOWS.TXT"), "\n ERROR: prog.HLL file not found!\n\n"));
}

}  // namespace
}  // namespace tavoc::test
