// The compile API: whole compilations in memory, diagnostics as data in the
// user's files, include search, outputs on disk only for a good build, and
// compilations side by side on threads.
#include "pipeline/compile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

// The names are plain keys such as "src/prog.hll", with no directories made for them. The result
// is shared, so a test can hand the files to a request and still query them after the compilation.
std::shared_ptr<MemoryFileSystem> memory(
    const std::vector<std::pair<std::string, std::string>>& files) {
    auto m = std::make_shared<MemoryFileSystem>();
    for (const auto& [name, text] : files) m->add(name, text);
    return m;
}

// Moves its reference into the request and leaves the other settings at their defaults, so no
// include directories are given. A test that needs turbo, records or a library path builds its own
// request instead.
CompileResult check(std::shared_ptr<FileSystem> files, const std::string& source) {
    CompileRequest req;
    req.source = source;
    req.files = std::move(files);
    req.write_outputs = false;
    return compile(req);
}

TEST(CompileApi, DiagnosticsLocatedInTheIncludedFile) {
    auto files = memory({{"src/prog.hll", "#include \"axes.inc\"\nplc_program:\n  var1 = 1\nend\n"},
                         {"src/axes.inc", "  offset(4)\n  bogus(2)\n"}});
    CompileResult res = check(files, "src/prog.hll");
    ASSERT_TRUE(res.finished);
    EXPECT_EQ(res.error_count, 1);
    ASSERT_EQ(res.diagnostics.size(), 1u);
    const Diagnostic& d = res.diagnostics[0];
    EXPECT_EQ(d.file, "src/axes.inc");
    EXPECT_EQ(d.line, 2);
    EXPECT_EQ(d.column, 3);
    // Columns count from 1 and the end is exclusive: after two spaces, the five letters of "bogus"
    // fill columns 3 to 7, so the end is 8.
    EXPECT_EQ(d.end_column, 8);
    EXPECT_EQ(d.number, 16);
    EXPECT_EQ(d.text, "Invalid identifier");
    EXPECT_EQ(d.source_line, "  bogus(2)");
    EXPECT_EQ(res.dependencies, (std::vector<std::string>{"src/prog.hll", "src/axes.inc"}));
    // Nothing was written where the caller can see it.
    EXPECT_EQ(files->names().size(), 2u);
    EXPECT_GT(res.download.size(), 50u);
}

TEST(CompileApi, WarningsCarryTheirNotesAndRecord) {
    auto files = memory(
        {{"p.hll", "plc_program:\nend\nprog1:\n  linear(1, 0, 0, 500, 1.0, 1010, 0.0015)\nend\n"}});
    CompileRequest req;
    req.source = "p.hll";
    req.files = files;
    req.write_outputs = false;
    // Asks for the records that the loop below searches for the warning's address.
    req.collect_records = true;
    CompileResult res = compile(req);
    ASSERT_EQ(res.diagnostics.size(), 1u);
    const Diagnostic& d = res.diagnostics[0];
    EXPECT_EQ(d.severity, Severity::warning);
    EXPECT_EQ(d.number, 7);
    // In "  linear(1, 0, 0, 500, 1.0, 1010, 0.0015)" the argument 1010 fills columns 29 to 32,
    // which gives 29 and an exclusive end of 33.
    EXPECT_EQ(d.column, 29);  // on T, which the warning is about
    EXPECT_EQ(d.end_column, 33);
    ASSERT_EQ(d.notes.size(), 2u);
    // The octal escape is one raw byte followed by "s", so this text is not valid UTF-8 and the
    // comparison is byte for byte.
    EXPECT_EQ(d.notes[0].text, "Truncated T = 1000.000000 * 1.000000 (200\346s)");
    EXPECT_EQ(d.notes[1].text, "for axis 1");
    // The warning names the record its statement wrote.
    bool found = false;
    // Diagnostic and record are joined by address. Without the found flag, a warning whose address
    // matches no record would pass, since the checks in the loop would never run.
    for (const RecordInfo& r : res.records) {
        if (r.address != d.record) continue;
        found = true;
        EXPECT_EQ(r.line, 4);
        EXPECT_EQ(r.statement, "  linear(1, 0, 0, 500, 1.0, 1010, 0.0015)");
    }
    EXPECT_TRUE(found);
    ASSERT_EQ(res.programs.size(), 2u);
    EXPECT_TRUE(res.programs[0].plc);
    EXPECT_EQ(res.programs[0].address, 1);
    EXPECT_EQ(res.programs[1].name, "prog1");
    // The PLC program has no statements, so its end record alone takes address 1 and the next
    // program starts at 2.
    EXPECT_EQ(res.programs[1].address, 2);  // after the PLC program's end record
}

TEST(CompileApi, IncludeSearchOrder) {
    // Beside the including file first, then the working directory, then -I.
    auto files =
        memory({{"a/prog.hll", "#include \"x.inc\"\nplc_program:\nend\n"},
                {"a/x.inc", "  offset(1)\n"},
                {"x.inc", "  offset(2)\n"},
                {"lib/y.inc", "  offset(3)\n"},
                {"b/prog.hll", "#include \"x.inc\"\n#include \"y.inc\"\nplc_program:\nend\n"}});
    // Returns the dependencies in the order they were read, source first, so a full path in the
    // list shows which candidate the search chose.
    auto deps = [&](const std::string& src, std::vector<std::string> dirs) {
        CompileRequest req;
        req.source = src;
        req.files = files;
        req.write_outputs = false;
        req.include_dirs = std::move(dirs);
        return compile(req).dependencies;
    };
    EXPECT_EQ(deps("a/prog.hll", {}), (std::vector<std::string>{"a/prog.hll", "a/x.inc"}));
    // There is no b/x.inc, so the search falls through to x.inc in the working directory; y.inc is
    // found through the directory list alone.
    EXPECT_EQ(deps("b/prog.hll", {"lib"}),
              (std::vector<std::string>{"b/prog.hll", "x.inc", "lib/y.inc"}));
    // A missing include stops the run, located at the directive.
    CompileResult res = check(files, "b/prog.hll");
    EXPECT_FALSE(res.finished);
    ASSERT_FALSE(res.diagnostics.empty());
    EXPECT_EQ(res.diagnostics.back().file, "b/prog.hll");
    EXPECT_EQ(res.diagnostics.back().line, 2);
    EXPECT_NE(res.diagnostics.back().text.find("y.inc"), std::string::npos);
}

// The macro library: beside the source, else below the working directory,
// else the installation's, the last place looked.
TEST(CompileApi, MacroLibrarySearchOrder) {
    // The macro m is defined nowhere in the source, so the call has to be resolved from a library.
    const std::string call = "plc_program:\n  m(3)\nend\n";
    const std::string lib = "#start_macro\nm(a)\n  offset(a)\n#end_macro\n";
    // Takes the list by value, so adding the source does not touch the caller's. The library is
    // read after the source and is therefore the last dependency; an empty result means no library
    // was read.
    auto library_used = [&](std::vector<std::pair<std::string, std::string>> files) {
        files.emplace_back("src/prog.hll", call);
        CompileRequest req;
        req.source = "src/prog.hll";
        req.files = memory(files);
        req.write_outputs = false;
        req.installed_library = "usr/share/tavo/system.lib";
        std::vector<std::string> deps = compile(req).dependencies;
        return deps.size() > 1 ? deps.back() : "";
    };
    EXPECT_EQ(library_used({{"usr/share/tavo/system.lib", lib}}), "usr/share/tavo/system.lib");
    EXPECT_EQ(library_used({{"usr/share/tavo/system.lib", lib}, {"hll/system.lib", lib}}),
              "hll/system.lib");
    EXPECT_EQ(library_used({{"usr/share/tavo/system.lib", lib}, {"src/hll/system.lib", lib}}),
              "src/hll/system.lib");
}

TEST(CompileApi, OutputsOnDiskOnlyForAGoodBuild) {
    WorkDir dir;
    dir.write("good.hll", "plc_program:\n  var1 = 2\nend\n");
    dir.write("bad.hll", "plc_program:\n  bogus\nend\n");
    // An earlier output beside the bad source, to show that a failed build neither replaces nor
    // deletes it.
    dir.write("bad.LOD", "the previous download file");
    fs::create_directory(dir.path() + "/out");
    CompileRequest req;
    req.source = dir.path() + "/good.hll";
    req.output_dir = dir.path() + "/out";
    CompileResult res = compile(req);
    EXPECT_TRUE(res.finished);
    EXPECT_TRUE(dir.exists("out/good.LOD"));
    EXPECT_TRUE(dir.exists("out/good.LST"));
    req.source = dir.path() + "/bad.hll";
    // With no output directory the outputs belong beside the source. Left at "out", the request
    // would never aim at bad.LOD and the check on it would prove nothing.
    req.output_dir.clear();
    res = compile(req);
    EXPECT_EQ(res.error_count, 1);
    EXPECT_EQ(dir.read("bad.LOD"), "the previous download file");
    EXPECT_FALSE(dir.exists("bad.LST"));
    // No working files, log or markers in the user's directories.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        names.push_back(fs::relative(e.path(), dir.path()).string());
    // Directory iteration has no set order. The sort is by byte value, so capitals come first and
    // "bad.LOD" precedes "bad.hll".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bad.LOD", "bad.hll", "good.hll", "out",
                                               "out/good.LOD", "out/good.LST"}));
}

TEST(CompileApi, SourcesThatCannotBeCompiled) {
    WorkDir dir;
    dir.write("prog.LOD", "plc_program:\nend\n");
    fs::create_directory(dir.path() + "/d.hll");
    // A file that does not exist, a directory with a source's name, and a source whose own name is
    // that of its download file.
    for (std::string name : {"missing.hll", "d.hll", "prog.LOD"}) {
        SCOPED_TRACE(name);
        CompileRequest req;
        req.source = dir.path() + "/" + name;
        CompileResult res = compile(req);
        EXPECT_TRUE(res.failed);
        ASSERT_EQ(res.diagnostics.size(), 1u);
        EXPECT_EQ(res.diagnostics[0].severity, Severity::fatal);
    }
    // The download for the stem "prog" would be prog.LOD, the source itself, so the refusal must
    // come before anything is written over it.
    EXPECT_EQ(dir.read("prog.LOD"), "plc_program:\nend\n");
}

TEST(CompileApi, CompilationsOnThreadsAgreeWithOneAtATime) {
    // The unknown word and the truncated linear move put diagnostics into the comparison, and the
    // library gives the threads a second shared file to read.
    auto files = memory({{"m.hll",
                          "#define speed 2.5\nplc_program:\n  var1 = var2 + var3 * speed\n"
                          "  if (pos1 > 100)\n    bogus\n  endif\nend\nmove:\n"
                          "  linear(1, 0, 0, 500, 1.0, 1010, 0.0015)\nend\n"},
                         {"hll/system.lib", "#start_macro\nm(a)\n  offset(a)\n#end_macro\n"}});
    auto run = [&](bool turbo) {
        CompileRequest req;
        req.source = "m.hll";
        req.files = files;
        req.turbo = turbo;
        req.write_outputs = false;
        return compile(req);
    };
    // Both references are made before any thread starts, so they come from compilations that ran
    // alone.
    CompileResult plain = run(false), turbo = run(true);
    // Sized before the threads start, so elements never move while each thread writes its own; the
    // joins below come before the first read.
    std::vector<CompileResult> got(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = run(i % 2 == 1); });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < got.size(); ++i) {
        // Odd indexes ran with turbo, matching the i % 2 == 1 passed to the threads, so plain and
        // turbo runs overlap and state leaking between the modes could show up.
        const CompileResult& want = i % 2 ? turbo : plain;
        EXPECT_EQ(got[i].download, want.download);
        EXPECT_EQ(got[i].log, want.log);
        EXPECT_EQ(got[i].diagnostics.size(), want.diagnostics.size());
    }
}

}  // namespace
}  // namespace tavoc::test
