/*
 * Gives a test a temporary directory, runs the compiler or a shell command in it, and turns the
 * files left there into values that can be compared. The constructor makes it the current
 * directory and points XDG_CONFIG_HOME into it; the destructor puts back what the constructor
 * found, so nested objects have to be destroyed in reverse order. Both settings belong to the
 * whole process, and each in-process compile sets them again for its own directory.
 * compile_source() goes the whole way, from writing a source to parsed records, listing and
 * messages.
 */
#include "support/workdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "lod/lod.h"
#include "support/classic_run.h"

namespace tavoc::test {

namespace fs = std::filesystem;

WorkDir::WorkDir() {
    std::string tmpl = (fs::temp_directory_path() / "tavoc-test-XXXXXX").string();
    // mkdtemp() replaces the X's in place and needs a writable, null-terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
    old_cwd_ = fs::current_path().string();
    const char* xdg = getenv("XDG_CONFIG_HOME");
    // Unset and empty are different states, so a flag is kept beside the value. The value is
    // copied because setenv() may invalidate the pointer from getenv().
    had_xdg_ = xdg != nullptr;
    if (xdg) old_xdg_ = xdg;
    // Options come from this directory only, never from the user's own file.
    setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
    fs::current_path(path_);
}

WorkDir::~WorkDir() {
    // The calls here take an error code, since an exception leaving a destructor would end the
    // test program.
    std::error_code ec;
    fs::current_path(old_cwd_, ec);
    if (had_xdg_)
        setenv("XDG_CONFIG_HOME", old_xdg_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // Restore permissions a test may have taken away, then remove everything.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The iterator yields what is below path_ but not path_ itself.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void WorkDir::write(const std::string& name, const std::string& content) const {
    fs::path p = fs::path(path_) / name;
    // A name may contain directories, as the one in write_options() does; they are created on the
    // way.
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

std::string WorkDir::read(const std::string& name) const {
    // A file that cannot be opened reads as an empty string; exists() tells a missing file from an
    // empty one.
    std::ifstream in(fs::path(path_) / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WorkDir::exists(const std::string& name) const {
    return fs::exists(fs::path(path_) / name);
}

void WorkDir::write_options(const std::string& content) const {
    // The path starts at config/, the directory that XDG_CONFIG_HOME names during compile() and
    // run().
    write("config/orvik/registry.reg", content);
}

namespace {

int compile_in(const std::string& path, const std::function<int()>& run) {
    // Several work directories may be alive at once: run in this one.
    std::string before = fs::current_path().string();
    // The working directory is put back after the run, while XDG_CONFIG_HOME keeps pointing here
    // until it is next set.
    fs::current_path(path);
    setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
    int code = run();
    fs::current_path(before);
    return code;
}

}  // namespace

int WorkDir::compile(const std::string& command_line) const {
    return compile_in(path_, [&] { return run_compiler(command_line); });
}

int WorkDir::compile_staged(const std::string& command_line) const {
    return compile_in(path_, [&] { return run_compiler_staged(command_line); });
}

int WorkDir::compile_in_ranges(const std::string& command_line, int workers,
                               int range_lines) const {
    return compile_in(path_,
                      [&] { return run_compiler_in_ranges(command_line, workers, range_lines); });
}

Outcome WorkDir::run(const std::string& command) const {
    Outcome r;
    // The error file lies outside the work directory, so a command that lists or reads its
    // directory does not meet it.
    char err_name[] = "/tmp/tavoc-stderr-XXXXXX";
    int fd = mkstemp(err_name);
    if (fd < 0) return r;
    close(fd);
    std::string line = "cd '" + path_ + "' && XDG_CONFIG_HOME='" + path_ + "/config' " + command +
                       " 2>'" + err_name + "'";
    FILE* p = popen(line.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = p ? pclose(p) : -1;
    // The -1 of a failed popen() or pclose() is not a wait status, so it is ruled out before the
    // macros look at it.
    r.status = st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    FILE* e = fopen(err_name, "r");
    while (e && (n = fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
    if (e) fclose(e);
    unlink(err_name);
    return r;
}

std::string tavo_command() {
    return std::string("'") + TAVO_BINARY + "'";
}

std::string tavoc_command() {
    return std::string("'") + TAVOC_BINARY + "'";
}

std::string mask_dates(const std::string& listing) {
    // The pattern is the form ctime() gives, with a one-digit day padded by a space. The newline
    // must follow directly, and the replacement puts it back.
    static const std::regex date(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\n)");
    return std::regex_replace(listing, date, "DATE\n");
}

std::string WorkDir::listing(const std::string& name) const {
    return mask_dates(read(name));
}

std::string WorkDir::markers() const {
    std::string m;
    // The letters come in a fixed order, so error and warning markers together always give "EW".
    if (exists("TAVOCERR.TMP")) m += 'E';
    if (exists("TAVOCWRN.TMP")) m += 'W';
    if (exists("TAVOCOK.TMP")) m += 'O';
    return m;
}

std::vector<Record> parse_records(const std::string& lod) {
    // The one reader of the download format; only the shape is checked, so
    // that the files of stopped runs (count and checksum 0) read as well.
    lod::File file;
    std::string error;
    // An unreadable file fails the test without stopping it; the caller gets whatever records were
    // stored.
    if (!lod::read_lod(lod, file, error, lod::Check::structure))
        ADD_FAILURE() << "download file: " << error;
    std::vector<Record> out;
    for (lod::Record& r : file.records) out.push_back({r.opcode, std::move(r.words)});
    return out;
}

void PrintTo(const Record& r, std::ostream* os) {
    char buf[16];
    // The opcode is printed in decimal and only the words in hexadecimal: opcode 5 with words 1
    // and 65535 gives "5: 0001 FFFF".
    snprintf(buf, sizeof buf, "%d:", r.opcode);
    *os << buf;
    for (uint16_t w : r.words) {
        snprintf(buf, sizeof buf, " %04X", w);
        *os << buf;
    }
}

int word(const Record& r, int k) {
    // at() throws for a k outside the record; k = 0 also ends there, because -1 converts to a huge
    // index.
    return r.words.at(static_cast<size_t>(k - 1));
}

int32_t pair(const Record& r, int k) {
    // The shift binds tighter than the |, so words 1 and 2 give 0x00020001, or 131073. It is done
    // unsigned because a high word of 0x8000 or more would not fit a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(word(r, k)) |
                                static_cast<uint32_t>(word(r, k + 1)) << 16);
}

std::vector<uint16_t> split(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    // The inverse of pair(): -2 becomes 65534, 65535.
    return {static_cast<uint16_t>(u & 0xFFFF), static_cast<uint16_t>(u >> 16)};
}

ProgramRun compile_source(const std::string& source) {
    WorkDir dir;
    dir.write("prog.hll", source);
    // The exit code is dropped; callers judge the run by its records, listing and messages.
    dir.compile("prog");
    ProgramRun run;
    run.records = parse_records(dir.read("prog.LOD"));
    if (!run.records.empty()) run.records.erase(run.records.begin());
    run.listing = dir.listing("prog.LST");
    run.log = dir.read("WINDOWS.TXT");
    std::istringstream lines(run.log);
    std::string line;
    while (std::getline(lines, line)) {
        for (const char* tag : {" ***ERROR: ", " ***WARNING: "}) {
            std::string t(tag);
            // rfind() from position 0 can match only at the start of the line, so a tag further
            // along is ignored.
            if (line.rfind(t, 0) != 0) continue;
            std::string text = line.substr(t.size());
            if (text == "PLC program missing") continue;
            if (!text.empty() && text.back() == '.') text.pop_back();
            // Dropping four characters removes the space and the asterisks, so " ***ERROR: "
            // becomes "ERROR: ".
            run.diags.push_back(t.substr(4) + text);
        }
    }
    return run;
}

uint32_t header_u32(const std::string& lod, int offset) {
    // The sign is tested before the conversion to size_t. In a 50-byte file the last offset
    // accepted is 46.
    if (offset < 0 || static_cast<size_t>(offset) + 4 > lod.size()) {
        ADD_FAILURE() << "header field at offset " << offset << " beyond the file";
        return 0;
    }
    return lod::get_u32(reinterpret_cast<const uint8_t*>(lod.data()) + offset);
}

}  // namespace tavoc::test
