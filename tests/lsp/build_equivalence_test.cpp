// The editor compiles as the build does: for the examples, every recorded
// fixture with include files and a project with a tavo.toml, the server's
// diagnostics are tavo check's (same set, same places), whether the editor
// opens the workspace root or not and wherever the server runs; an include
// file opened on its own is checked in the program that includes it; a
// file changed on disk updates them without an edit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <tuple>

#include "base/charset.h"
#include "base/paths.h"
#include "lsp/lsp_client.h"
#include "lsp/text.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// file, line, column (0, 0: the file as a whole), severity, text.
using Place = std::tuple<std::string, int, int, std::string, std::string>;

std::string read_file(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    char buf[65536];
    size_t n;
    while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    if (f) fclose(f);
    return out;
}

// What `tavo check SOURCE` run in `cwd` prints, read back.
std::set<Place> tavo_check(const std::string& cwd, const std::string& source) {
    std::string line = "cd '" + cwd + "' && '" + TAVO_BINARY + "' check --color=never '" + source +
                       "' 2>&1 >/dev/null";
    std::string out;
    FILE* p = popen(line.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    static const std::regex located(R"(^(.+?):(\d+):(\d+): (error|warning|fatal error): (.*)$)");
    static const std::regex line_only(R"(^(.+?):(\d+): (error|warning|fatal error): (.*)$)");
    static const std::regex file_only(R"(^(.+?): (error|warning|fatal error): (.*)$)");
    std::set<Place> places;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        std::string l = out.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? out.size() : nl + 1;
        std::smatch m;
        auto severity = [](const std::string& s) { return s == "warning" ? s : "error"; };
        auto file = [&](const std::string& f) { return absolute_path(join_path(cwd, f)); };
        if (std::regex_match(l, m, located))
            places.insert({file(m[1]), std::stoi(m[2]), std::stoi(m[3]), severity(m[4]), m[5]});
        else if (std::regex_match(l, m, line_only))
            places.insert({file(m[1]), std::stoi(m[2]), 1, severity(m[3]), m[4]});
        else if (std::regex_match(l, m, file_only) && m[1] != "tavo check")
            places.insert({file(m[1]), 0, 0, severity(m[2]), m[3]});
    }
    return places;
}

// Places of published diagnostics, 1-based as tavo check prints them. The
// columns count bytes of the line; tavo check counts characters as shown,
// with tabs expanded, so a tab before the place is counted as the terminal
// does.
Place place_of(const std::string& uri, const json& d) {
    std::string path = lsp::uri_to_path(uri);
    int line = d["range"]["start"]["line"].get<int>();
    int character = d["range"]["start"]["character"].get<int>();
    const json& end = d["range"]["end"];
    std::string severity = d["severity"] == 2 ? "warning" : d["severity"] == 3 ? "note" : "error";
    std::string text = d["message"];
    // A finding of the checks: the terminal names its rule after the text.
    if (d.contains("code") && d["code"].is_string())
        text += " [" + d["code"].get<std::string>() + "]";
    if (line == 0 && character == 0 && end["line"] == 0 && end["character"] == 0)
        return {path, 0, 0, severity, text};
    return {path, line + 1, character + 1, severity, text};
}

// A source line's character count before a byte offset, as the terminal
// shows it (tabs to multiples of eight).
int shown_column(const std::string& path, int line, int byte_column) {
    std::string text = read_file(path);
    size_t start = 0;
    for (int k = 1; k < line && start != std::string::npos; ++k) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return byte_column;
    int col = 1;
    for (int i = 1; i < byte_column && start + i - 1 < text.size(); ++i)
        col = text[start + i - 1] == '\t' ? (col - 1) / 8 * 8 + 9 : col + 1;
    return col;
}

struct Session {
    std::string cwd;   // where the server runs
    std::string root;  // the workspace root the editor opens ("" none)
};

// Opens `open` in a server and collects the diagnostics published for the
// files of `wanted` (paths) once each open document's are in.
std::set<Place> server_places(const Session& s, const std::vector<std::string>& open,
                              std::vector<std::string>* uris_published = nullptr) {
    LspClient c(s.cwd);
    initialize(c, s.root);
    std::map<std::string, json> latest;
    for (const std::string& path : open)
        open_document(c, lsp::path_to_uri(path), lsp::latin1_to_utf8(read_file(path)));
    std::set<std::string> waiting;
    for (const std::string& path : open) waiting.insert(lsp::path_to_uri(path));
    // The round's other files follow the open documents' lists at once.
    for (bool more = true; more;) {
        auto m = c.wait_for(
            [](const json& m) {
                return m.value("method", "") == "textDocument/publishDiagnostics";
            },
            waiting.empty() ? 150 : 10000);
        if (!m) {
            if (!waiting.empty()) ADD_FAILURE() << "no diagnostics in time";
            break;
        }
        std::string uri = (*m)["params"]["uri"];
        latest[uri] = (*m)["params"]["diagnostics"];
        waiting.erase(uri);
    }
    std::set<Place> places;
    for (const auto& [uri, list] : latest) {
        if (uris_published) uris_published->push_back(uri);
        for (const json& d : list) {
            Place p = place_of(uri, d);
            if (std::get<1>(p) > 0)
                std::get<2>(p) = shown_column(std::get<0>(p), std::get<1>(p), std::get<2>(p));
            places.insert(p);
        }
    }
    c.notify("exit", nullptr);
    return places;
}

std::set<Place> in_files(const std::set<Place>& all, const std::set<std::string>& files) {
    std::set<Place> out;
    for (const Place& p : all)
        if (files.count(std::get<0>(p))) out.insert(p);
    return out;
}

void expect_same(const std::string& workspace, const std::string& source) {
    SCOPED_TRACE(source);
    std::set<Place> check = tavo_check(workspace, source);
    for (const Session& s :
         {Session{workspace, workspace}, Session{"/", workspace}, Session{"/", ""}}) {
        SCOPED_TRACE("server in " + s.cwd + ", root " + s.root);
        std::vector<std::string> uris;
        std::set<Place> server = server_places(s, {source}, &uris);
        EXPECT_EQ(server, check);
    }
}

TEST(LspBuildEquivalence, Examples) {
    const std::string repo = absolute_path(TAVOC_SOURCE_DIR);
    for (const char* name : {"demo.hll", "gantry.hll", "console.hll"})
        expect_same(repo, repo + "/examples/" + name);
}

TEST(LspBuildEquivalence, RecordedFixturesWithIncludes) {
    const std::string golden = absolute_path(std::string(TAVOC_SOURCE_DIR) + "/tests/golden");
    int fixtures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(golden)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".hll") continue;
        std::string text = read_file(entry.path().string());
        if (text.find("#include") == std::string::npos &&
            text.find("#INCLUDE") == std::string::npos)
            continue;
        if (text.size() > (1u << 20)) continue;
        ++fixtures;
        std::string dir = entry.path().parent_path().string();
        expect_same(dir, entry.path().string());
    }
    EXPECT_GT(fixtures, 10);
}

// A cell built by its project file: include directories, a library and
// options, with an error and a warning in the include file.
void write_project(const WorkDir& dir) {
    fs::create_directories(dir.path() + "/cell/src");
    fs::create_directories(dir.path() + "/cell/lib");
    fs::create_directories(dir.path() + "/cell/macros");
    dir.write("cell/tavo.toml",
              "include = [\"lib\"]\nlibrary = \"macros/cell.lib\"\noptions = \"cell.reg\"\n");
    dir.write("cell/cell.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\ORVIK]\n\"Acc4\"=dword:00000001\n");
    dir.write("cell/macros/cell.lib", "#start_macro\nlamp(n)\n  outp_off(n, 0)\n#end_macro\n");
    dir.write("cell/lib/moves.inc",
              "move_x:\n  linear(1, 0, 0, 500, 1.0, 1010, 0.0015)\n  bogus(3)\n  ret()\nend\n");
    dir.write("cell/src/main.hll",
              "#include \"moves.inc\"\nplc_program:\n  lamp(3)\n  outp_off(1, 2)\nend\n"
              "run:\n  call(move_x)\nend\n");
}

TEST(LspBuildEquivalence, ProjectFileNamesIncludesLibraryAndOptions) {
    WorkDir dir;
    write_project(dir);
    const std::string root = dir.path();
    const std::string main = root + "/cell/src/main.hll";
    const std::string inc = root + "/cell/lib/moves.inc";
    std::set<Place> check = tavo_check(root, main);
    ASSERT_EQ(check.size(), 2u);  // the warning and the error, both in moves.inc
    expect_same(root, main);
    // The include file opened on its own: checked in main.hll (found by the
    // workspace scan), so no "PLC program missing".
    for (const Session& s : {Session{"/", root}, Session{root + "/cell", root}}) {
        std::set<Place> server = server_places(s, {inc});
        EXPECT_EQ(server, in_files(check, {inc}));
    }
}

TEST(LspBuildEquivalence, FileChangedOnDiskUpdatesWithoutAnEdit) {
    WorkDir dir;
    write_project(dir);
    const std::string main = dir.path() + "/cell/src/main.hll";
    const std::string main_uri = lsp::path_to_uri(main);
    const std::string inc_uri = lsp::path_to_uri(dir.path() + "/cell/lib/moves.inc");
    LspClient c("/");
    initialize(c, dir.path());
    open_document(c, main_uri, read_file(main));
    auto first = diagnostics_of(c, inc_uri);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ((*first)["params"]["diagnostics"].size(), 2u);
    // The include file is mended on disk; the watcher tells the server.
    dir.write("cell/lib/moves.inc", "move_x:\n  ret()\nend\n");
    c.notify("workspace/didChangeWatchedFiles",
             {{"changes", json::array({{{"uri", inc_uri}, {"type", 2}}})}});
    auto mended = diagnostics_of(c, inc_uri);
    ASSERT_TRUE(mended.has_value());
    EXPECT_TRUE((*mended)["params"]["diagnostics"].empty()) << *mended;
    // The options file changes: outp_off(1, 2) needs Acc4.
    dir.write("cell/cell.reg", "REGEDIT4\n");
    c.notify(
        "workspace/didChangeWatchedFiles",
        {{"changes",
          json::array({{{"uri", lsp::path_to_uri(dir.path() + "/cell/cell.reg")}, {"type", 2}}})}});
    auto without = diagnostics_of(c, main_uri);
    ASSERT_TRUE(without.has_value());
    EXPECT_FALSE((*without)["params"]["diagnostics"].empty());
    // A bad project file: one message at its place, in the project file.
    dir.write("cell/tavo.toml", "turbo = 3\n");
    c.notify("workspace/didChangeWatchedFiles",
             {{"changes", json::array({{{"uri", lsp::path_to_uri(dir.path() + "/cell/tavo.toml")},
                                        {"type", 2}}})}});
    auto project = diagnostics_of(c, lsp::path_to_uri(dir.path() + "/cell/tavo.toml"));
    ASSERT_TRUE(project.has_value());
    ASSERT_EQ((*project)["params"]["diagnostics"].size(), 1u);
    EXPECT_EQ((*project)["params"]["diagnostics"][0]["range"]["start"], position(0, 8));
    c.notify("exit", nullptr);
}

}  // namespace
}  // namespace tavoc::test
