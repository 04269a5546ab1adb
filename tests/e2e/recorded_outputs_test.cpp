// What tavoc leaves behind stays byte for byte what tests/golden records:
// every example, the fuzzing seeds, a generated program of every statement
// kind and the runs that stop in a preparation stage, each compiled plainly
// and with /turbo by the built tavoc as a user runs it. Recorded are the
// exit status, the markers, the names of the files the run left, and whole:
// the download file (as text, see download_text), the listing (page dates as
// "DATE"), the log (the working directory as "WORKDIR": the messages about
// the macro library name it by its full path) and the working files NAME.TM1,
// NAME.TMP and NAME.TRB, often holding part of a stage's text where a stage
// stopped. A file the run did not leave has no expectation.
//
// With TAVOC_UPDATE_GOLDEN=1 the first test writes the expectations from
// the current build instead (tests/golden/update.sh); the diff then shows
// what changed.
//
// The compile API, run wholly in memory on the same sources, writes the same
// download file, listing and log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "pipeline/compile.h"
#include "support/golden.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

bool updating() {
    const char* v = getenv("TAVOC_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

using Files = std::map<std::string, std::string>;

std::string stem_of(const std::string& source) {
    return source.substr(0, source.size() - 4);
}

// The log with the working directory replaced by "WORKDIR".
std::string mask_workdir(std::string log, const std::string& dir) {
    for (size_t at = log.find(dir); at != std::string::npos; at = log.find(dir, at + 7))
        log.replace(at, dir.size(), "WORKDIR");
    return log;
}

struct RecordedRun {
    Files recorded;        // expectation file name -> text
    std::string download;  // the download file's bytes ("" when there is none)
};

// Compiles one source of a fixture in a fresh directory with the built tavoc.
RecordedRun run_tavoc(const GoldenFixture& fixture, const std::string& source,
                      const std::string& mode) {
    WorkDir dir;
    for (const auto& [name, bytes] : golden_inputs(fixture)) dir.write(name, bytes);
    std::set<std::string> given;
    for (const auto& e : fs::directory_iterator(dir.path())) given.insert(e.path().filename());
    const std::string stem = stem_of(source);
    const std::string args = stem + (mode == "turbo" ? " /turbo" : "");
    Outcome out = dir.run(std::string("env -u TAVOC_DIAGNOSTICS '") + TAVOC_BINARY + "' " + args +
                          " </dev/null >/dev/null");
    RecordedRun run;
    std::string left;
    std::set<std::string> now;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (!given.count(e.path().filename())) now.insert(e.path().filename());
    for (const std::string& n : now) left += " " + n;
    run.recorded["run.txt"] =
        "command  tavoc " + args + "\nexit     " + std::to_string(out.status) + "\nmarkers  " +
        (dir.markers().empty() ? "-" : dir.markers()) + "\nleft    " + left + "\n";
    const std::string workdir = fs::canonical(dir.path()).string();
    for (const std::string& name : {stem + ".LOD", stem + ".LST", std::string("WINDOWS.TXT"),
                                    stem + ".TM1", stem + ".TMP", stem + ".TRB"}) {
        if (!dir.exists(name)) continue;
        std::string bytes = dir.read(name);
        if (name.ends_with(".LOD")) {
            run.download = bytes;
            run.recorded[name + ".txt"] = download_text(bytes);
        } else if (name.ends_with(".LST")) {
            run.recorded[name] = mask_dates(bytes);
        } else if (name == "WINDOWS.TXT") {
            run.recorded[name] = mask_workdir(bytes, workdir);
        } else {
            run.recorded[name] = bytes;
        }
    }
    return run;
}

Files read_expected(const fs::path& dir) {
    Files out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        out[e.path().filename()] = s.str();
    }
    return out;
}

void write_expected(const fs::path& dir, const Files& files) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, text] : files) {
        std::ofstream out(dir / name, std::ios::binary);
        out << text;
    }
}

void expect_text(const std::string& want, const std::string& got, const std::string& label) {
    if (want != got) ADD_FAILURE() << label << " differs:\n" << unified_diff(want, got, label);
}

const char* const kModes[] = {"plain", "turbo"};

TEST(RecordedOutputs, TavocLeavesTheRecordedFiles) {
    std::vector<GoldenFixture> fixtures = golden_fixtures();
    ASSERT_FALSE(fixtures.empty());
    for (const GoldenFixture& f : fixtures) {
        ASSERT_FALSE(f.sources.empty()) << f.name << " holds no source";
        // Expectations of a source that is gone.
        std::set<std::string> runs;
        for (const std::string& source : f.sources)
            for (const std::string mode : kModes) runs.insert(stem_of(source) + "." + mode);
        if (fs::is_directory(f.expected))
            for (const auto& e : fs::directory_iterator(f.expected)) {
                if (runs.count(e.path().filename())) continue;
                if (updating())
                    fs::remove_all(e.path());
                else
                    ADD_FAILURE() << f.name << "/expected/" << e.path().filename().string()
                                  << " records no run of the fixture";
            }
        for (const std::string& source : f.sources) {
            for (const std::string mode : kModes) {
                const std::string run_name = stem_of(source) + "." + mode;
                const std::string label = f.name + "/expected/" + run_name;
                SCOPED_TRACE(label);
                RecordedRun run = run_tavoc(f, source, mode);
                const fs::path dir = f.expected / run_name;
                if (updating()) {
                    write_expected(dir, run.recorded);
                    continue;
                }
                Files want = read_expected(dir);
                ASSERT_FALSE(want.empty()) << "not recorded: run tests/golden/update.sh";
                for (const auto& [name, text] : want)
                    if (!run.recorded.count(name)) ADD_FAILURE() << "the run left no " << name;
                for (const auto& [name, text] : run.recorded) {
                    if (!want.count(name))
                        ADD_FAILURE() << "the run left " << name << ", which is not recorded";
                    else
                        expect_text(want[name], text, label + "/" + name);
                }
                // The text form holds every byte: the download file it
                // describes is the one the run wrote.
                const std::string lod = stem_of(source) + ".LOD.txt";
                if (want.count(lod)) {
                    std::optional<std::string> bytes = download_bytes(want[lod]);
                    ASSERT_TRUE(bytes.has_value()) << lod << " is no download file's text";
                    EXPECT_TRUE(*bytes == run.download) << lod << " describes other bytes";
                }
            }
        }
    }
}

// The text form of a download file gives back every byte, also of files
// that no run of the fixtures leaves: cut short, with an odd header, or
// ending inside a record.
TEST(RecordedOutputs, DownloadTextHoldsEveryByte) {
    std::string header;
    for (int i = 0; i < 50; ++i) header += static_cast<char>(i * 37 + 5);
    const std::string record("\x23\x01\xFF\xFF", 4);
    const std::string files[] = {
        "",
        "\x11\x22\x33",
        header,
        header + record + std::string("\x05\x00", 2),
        header + record + "\x07",
        header + record + std::string("\x3E\x05\x00\x00\x00\x00\x02\x00\x03", 9),
    };
    for (const std::string& bytes : files) {
        std::string text = download_text(bytes);
        SCOPED_TRACE(text);
        EXPECT_EQ(download_bytes(text), bytes);
    }
    EXPECT_NE(download_text(header + record).find("\n$0000   35   1  FFFF\n"), std::string::npos);
    // What is not such a text is refused.
    for (const char* text : {"records 1\n", "signature 11 22\n", "$0000 35 2 FFFF\n", "bytes 1G\n"})
        EXPECT_EQ(download_bytes(text), std::nullopt) << text;
}

TEST(RecordedOutputs, CompileApiInMemoryWritesTheRecordedFiles) {
    if (updating()) GTEST_SKIP() << "recording";
    for (const GoldenFixture& f : golden_fixtures()) {
        const Files inputs = golden_inputs(f);
        for (const std::string& source : f.sources) {
            for (const std::string mode : kModes) {
                const std::string stem = stem_of(source);
                const std::string label = f.name + "/expected/" + stem + "." + mode;
                SCOPED_TRACE(label);
                Files want = read_expected(f.expected / (stem + "." + mode));
                if (want["run.txt"].find("\nexit     0\n") == std::string::npos) continue;
                auto files = std::make_shared<MemoryFileSystem>();
                for (const auto& [name, bytes] : inputs) files->add(name, bytes);
                CompileRequest req;
                // Named as the compatible driver names a source given
                // without its extension (the listing's page headers show
                // the name).
                req.source = stem + ".HLL";
                req.turbo = mode == "turbo";
                req.files = files;
                req.write_outputs = false;
                req.include_from_including_dir = false;
                CompileResult res = compile(req);
                const std::string lod = want[stem + ".LOD.txt"];
                if (download_bytes(lod).value_or("x").empty()) {
                    // The run stopped in a preparation stage: the download
                    // file was created empty and never written.
                    EXPECT_FALSE(res.finished);
                    EXPECT_EQ(res.download, "");
                    continue;
                }
                EXPECT_TRUE(res.finished);
                expect_text(lod, download_text(res.download), label + "/" + stem + ".LOD.txt");
                expect_text(want[stem + ".LST"], mask_dates(res.listing),
                            label + "/" + stem + ".LST");
                expect_text(want["WINDOWS.TXT"], res.log, label + "/WINDOWS.TXT");
                // Nothing but the inputs in the caller's file system.
                EXPECT_EQ(files->names().size(), inputs.size());
            }
        }
    }
}

}  // namespace
}  // namespace tavoc::test
