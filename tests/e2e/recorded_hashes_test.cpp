// The compatible driver's files stay byte for byte what they were before the
// front ends came in: every example, the fuzzing seeds and a generated
// program of every statement kind, plainly and in turbo mode, against the
// sizes and hashes recorded in tests/golden/expected.txt. The same holds for
// runs that stop in a preparation stage: the log, the markers and the
// working files they leave behind, often holding part of a stage's text.
// The compile API, run wholly in memory on the same sources, writes the same
// download file and listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "pipeline/compile.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

namespace fs = std::filesystem;

const std::string kGolden = std::string(TAVOC_SOURCE_DIR) + "/tests/golden";

std::string fingerprint(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char buf[40];
    snprintf(buf, sizeof buf, "%zu:%016llx", bytes.size(), static_cast<unsigned long long>(h));
    return buf;
}

std::string mask_dates(const std::string& listing) {
    static const std::regex date(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\n)");
    return std::regex_replace(listing, date, "DATE\n");
}

// The log with the working directory replaced by "WORKDIR": the messages
// about the macro library name it by its full path, which differs from run
// to run.
std::string mask_workdir(std::string log, const std::string& dir) {
    for (size_t at = log.find(dir); at != std::string::npos; at = log.find(dir, at + 7))
        log.replace(at, dir.size(), "WORKDIR");
    return log;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Case {
    std::string dir, source, mode, line;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    std::ifstream in(kGolden + "/expected.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream w(line);
        Case c;
        w >> c.dir >> c.source >> c.mode;
        c.line = line;
        out.push_back(c);
    }
    return out;
}

// The value of `key=` in a recorded line.
std::string field(const std::string& line, const std::string& key) {
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    return line.substr(at, line.find(' ', at) - at);
}

// The files whose contents a line records ("NAME=size:hash", or "-" for a
// file the run did not leave), in the order of the line. Older lines record
// the download file, the listing, the log and the intermediate file; later
// ones the temporary and the turbo file too.
std::vector<std::string> recorded_files(const std::string& line) {
    std::vector<std::string> names;
    std::istringstream w(line);
    std::string dir, source, mode, word;
    w >> dir >> source >> mode;
    while (w >> word) {
        size_t eq = word.find('=');
        if (eq == std::string::npos) continue;
        std::string key = word.substr(0, eq);
        if (key != "exit" && key != "markers" && key != "files") names.push_back(key);
    }
    return names;
}

// What a stop in a preparation stage leaves as the download file: created
// empty when the files were named, never written.
const std::string kEmpty = "0:cbf29ce484222325";

TEST(RecordedHashes, CompatibleDriverIsUnchanged) {
    std::vector<Case> all = cases();
    ASSERT_FALSE(all.empty());
    for (const Case& c : all) {
        SCOPED_TRACE(c.line);
        WorkDir dir;
        fs::copy(kGolden + "/" + c.dir, dir.path(), fs::copy_options::recursive);
        fs::remove_all(dir.path() + "/expected");
        fs::remove(dir.path() + "/inputs");
        std::set<std::string> given;
        for (const auto& e : fs::directory_iterator(dir.path())) given.insert(e.path().filename());
        std::string stem = c.source.substr(0, c.source.size() - 4);
        int code = dir.compile(stem + (c.mode == "plain" ? "" : " /turbo"));
        EXPECT_EQ("exit=" + std::to_string(code), "exit=" + field(c.line, "exit"));
        EXPECT_EQ(dir.markers(), field(c.line, "markers"));
        std::vector<std::string> names = recorded_files(c.line);
        for (const std::string& name :
             {stem + ".LOD", stem + ".LST", std::string("WINDOWS.TXT"), stem + ".TM1"})
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
                << name << " is not recorded";
        const std::string workdir = fs::canonical(dir.path()).string();
        for (const std::string& name : names) {
            std::string got = "-";
            if (dir.exists(name)) {
                std::string bytes = dir.read(name);
                if (name.ends_with(".LST")) bytes = mask_dates(bytes);
                if (name == "WINDOWS.TXT") bytes = mask_workdir(bytes, workdir);
                got = fingerprint(bytes);
            }
            EXPECT_EQ(got, field(c.line, name)) << name;
        }
        std::string left;
        std::set<std::string> now;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (!given.count(e.path().filename()) && e.path().filename() != "config")
                now.insert(e.path().filename());
        for (const std::string& n : now) left += (left.empty() ? "" : ",") + n;
        EXPECT_EQ(left, field(c.line, "files"));
    }
}

TEST(RecordedHashes, CompileApiInMemoryWritesTheSameFiles) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.line);
        if (field(c.line, "exit") != "0") continue;
        auto files = std::make_shared<MemoryFileSystem>();
        fs::path root = kGolden + "/" + c.dir;
        size_t inputs = 0;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            std::string rel = fs::relative(e.path(), root).string();
            if (rel == "inputs" || rel.starts_with("expected")) continue;
            if (e.is_regular_file()) files->add(rel, slurp(e.path())), ++inputs;
        }
        std::string stem = c.source.substr(0, c.source.size() - 4);
        CompileRequest req;
        // Named as the compatible driver names a source given without its
        // extension (the listing's page headers show the name).
        req.source = stem + ".HLL";
        req.turbo = c.mode != "plain";
        req.files = files;
        req.write_outputs = false;
        req.include_from_including_dir = false;
        CompileResult res = compile(req);
        if (field(c.line, stem + ".LOD") == kEmpty) {
            // The compatible run stopped in a preparation stage.
            EXPECT_FALSE(res.finished);
            EXPECT_EQ(fingerprint(res.download), kEmpty);
            continue;
        }
        EXPECT_TRUE(res.finished);
        EXPECT_EQ(fingerprint(res.download), field(c.line, stem + ".LOD"));
        EXPECT_EQ(fingerprint(mask_dates(res.listing)), field(c.line, stem + ".LST"));
        EXPECT_EQ(fingerprint(res.log), field(c.line, "WINDOWS.TXT"));
        // Nothing but the inputs in the caller's file system.
        EXPECT_EQ(files->names().size(), inputs);
    }
}

}  // namespace
}  // namespace tavoc::test
