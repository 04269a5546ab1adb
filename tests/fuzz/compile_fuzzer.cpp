// libFuzzer target: one whole compilation per input, run in-process, once
// plainly and once in turbo mode.
//
// Besides the sanitizers, every run is checked for the outcomes the calling
// environment relies on: the exit code is 0 or 255, the markers are
// consistent, no file is left open, and a run that ended normally has a
// download file whose header matches its records exactly.
#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/stop.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_workdir.h"
#include "pipeline/compile.h"

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

void clean_workdir() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g_dir, ec)) {
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(e.path(), ec);
    }
}

int open_fd_count() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

std::string slurp(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    fprintf(stderr, "tavoc_fuzz: %s %s\n", what, detail.c_str());
    abort();
}

uint32_t u32_at(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + static_cast<size_t>(i)])) << (8 * i);
    return v;
}

// After a normal end the header holds the number of records and their sum.
void check_download_file() {
    // The summary's last line closes the log of a normal end.
    std::string log = slurp("WINDOWS.TXT");
    size_t last = log.rfind("\n Program checksum = ");
    if (last == std::string::npos) return;
    size_t hex = last + 20;
    while (hex < log.size() && isxdigit(static_cast<unsigned char>(log[hex]))) ++hex;
    if (log.compare(hex, std::string::npos, "h\n") != 0) return;
    std::string lod = slurp("prog.LOD");
    if (lod.size() < 50) fail("download file shorter than its header", std::to_string(lod.size()));
    uint32_t records = 0, sum = 0;
    size_t p = 50;
    while (p < lod.size()) {
        if (p + 2 > lod.size()) fail("truncated record head at", std::to_string(p));
        sum += static_cast<uint8_t>(lod[p]);
        size_t n = static_cast<uint8_t>(lod[p + 1]);
        p += 2;
        if (p + 2 * n > lod.size()) fail("truncated record words at", std::to_string(p));
        for (size_t k = 0; k < n; ++k, p += 2)
            sum += static_cast<uint32_t>(static_cast<uint8_t>(lod[p]) |
                                         static_cast<uint8_t>(lod[p + 1]) << 8);
        ++records;
    }
    if (u32_at(lod, 8) != records) fail("header record count differs from the records");
    if (u32_at(lod, 12) != sum) fail("header checksum differs from the records");
}

void compile_once(const char* command_line) {
    int fds = open_fd_count();
    int code = tavoc::compile(tavoc::classic_request(command_line)).exit_code;
    if (code != 0 && code != tavoc::kExitAbort) fail("unexpected exit code", std::to_string(code));
    if (open_fd_count() != fds) fail("files left open by", command_line);
    if (!tavoc::fuzz::markers_sane(g_dir)) fail("ERR or WRN marker without OK after", command_line);
    // The header is only rewritten at a normal end (exit code 0).
    if (code == 0) check_download_file();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = tavoc::fuzz::enter_fuzz_workdir("tavoc-fuzz");
    if (g_dir.empty()) fail("cannot create the working directory");
    setenv("XDG_CONFIG_HOME", (g_dir / "config").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tavoc::fuzz::FuzzFiles files = tavoc::fuzz::split_fuzz_input(data, size);
    for (const char* command_line : {"prog", "prog /turbo"}) {
        clean_workdir();
        tavoc::fuzz::write_fuzz_files(g_dir, files);
        compile_once(command_line);
    }
    clean_workdir();
    return 0;
}
