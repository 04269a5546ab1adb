// tavo fmt: formats sources in place, checks or shows what it would change.
#include "fmt_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "fmt/diff.h"
#include "fmt/format.h"
#include "pipeline/resolve.h"

namespace tavo {

namespace {

// The values rise with severity, so std::max keeps the worse one: a later file that would merely
// change cannot hide an earlier failure.
constexpr int kOk = 0;
constexpr int kWouldChange = 1;
constexpr int kTrouble = 2;

int usage(const std::string& text) {
    return usage_error("fmt", text);
}

// Appends to out, NUL bytes included. fread returns 0 both at the end and on an error, so ferror
// decides; after a failure out may hold part of the input.
bool read_stream(FILE* f, std::string& out) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return !ferror(f);
}

bool read_file(const std::string& path, std::string& out, std::string& error) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        error = strerror(errno);
        return false;
    }
    bool ok = read_stream(f, out);
    // Taken before fclose, which may set errno itself.
    if (!ok) error = strerror(errno);
    fclose(f);
    return ok;
}

// Replaces the file's content without ever leaving it half written: the new
// text goes to a new file beside it (beside the file a symbolic link points
// to), which gets the file's mode and owner and then takes its name.
bool write_in_place(const std::string& path, const std::string& text, std::string& error) {
    // The resolved path is what gets replaced, so a symbolic link stays a link. If realpath fails,
    // the path is used as given and stat below reports a file that cannot be reached.
    char resolved[PATH_MAX];
    std::string target = realpath(path.c_str(), resolved) ? resolved : path;
    struct stat st;
    if (stat(target.c_str(), &st) != 0) {
        error = strerror(errno);
        return false;
    }
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    // Staying in the same directory keeps the rename within one file system. For src/a.hll the
    // pattern is src/.a.hll.tavo-fmt-XXXXXX; mkstemp writes the real name over the X's in temp,
    // and rename and unlink rely on that.
    std::string temp = dir + "/." + leaf + ".tavo-fmt-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::string("cannot create a file beside it: ") + strerror(errno);
        return false;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // write may take fewer bytes than asked, so done moves by what it took. A result of 0
        // counts as a failure, since trying again could loop for ever.
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // mkstemp creates the file for its owner alone, so without this step a formatted source would
    // lose its permissions for others.
    if (ok && fchmod(fd, st.st_mode & 07777) != 0) ok = false;
    if (ok && (st.st_uid != geteuid() || st.st_gid != getegid()))
        (void)!fchown(fd, st.st_uid, st.st_gid);  // as far as allowed
    // The content has to reach the disk before the rename; otherwise a crash could leave the name
    // on an empty or partial file.
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        error = strerror(errno);
        unlink(temp.c_str());
    }
    return ok;
}

bool is_source_name(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    // Folds ASCII letters only, whatever the locale, so PROG.HLL counts as a source.
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".hll" || ext == ".inc";
}

// The .hll and .inc files below a directory, in name order (hidden entries
// left out).
void collect(const std::string& dir, std::vector<std::string>& out) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        // A hidden directory is not entered either. The starting directory itself is not tested,
        // so "tavo fmt ." works.
        if (p.filename().string().starts_with(".")) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec) && is_source_name(p)) found.push_back(p.string());
    }
    // Directory iteration has no defined order; sorting gives the same output on each run.
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
}

struct Run {
    bool check = false;
    bool diff = false;
    std::string stdin_name = "<stdin>";
    tavoc::BuildSettings settings;
    int status = kOk;
};

// The check compiles `source` as tavo check would (its project file's
// include directories, macro library and options), and the layout takes
// the project file's indent. False when the project file is bad.
bool prepare(Run& run, const std::string& source, tavoc::fmt::CheckSetup& setup,
             tavoc::fmt::FormatOptions& options) {
    // Each source gets its own request, since files in different directories can be governed by
    // different project files.
    tavoc::CompileRequest req;
    req.source = source;
    tavo::ProjectError error;
    if (!tavoc::resolve_build(run.settings, req, error)) {
        fprintf(stderr, "%s\n", error.text().c_str());
        run.status = kTrouble;
        return false;
    }
    setup.source = source;
    setup.include_dirs = req.include_dirs;
    setup.include_from_including_dir = req.include_from_including_dir;
    setup.macro_library = req.macro_library;
    setup.options_file = req.options_file;
    if (req.project) options.indent = req.project->format_indent();
    return true;
}

// Messages go to standard error, which leaves standard output to names, diffs and formatted text.
// They do not change the exit status.
void report(const std::string& name, const tavoc::fmt::FormatResult& res) {
    for (const std::string& m : res.messages)
        fprintf(stderr, "tavo fmt: %s: %s\n", name.c_str(), m.c_str());
}

void format_stdin(Run& run) {
    std::string text;
    if (!read_stream(stdin, text)) {
        fprintf(stderr, "tavo fmt: standard input: %s\n", strerror(errno));
        run.status = kTrouble;
        return;
    }
    tavoc::fmt::CheckSetup setup;
    tavoc::fmt::FormatOptions options;
    if (!prepare(run, run.stdin_name, setup, options)) return;
    tavoc::fmt::FormatResult res = tavoc::fmt::format_source(text, setup, options);
    report(run.stdin_name, res);
    if (run.diff) fputs(tavoc::fmt::unified_diff(text, res.text, run.stdin_name).c_str(), stdout);
    if (run.check && res.changed) {
        // With --check and --diff together the diff takes the place of the name.
        if (!run.diff) printf("%s\n", run.stdin_name.c_str());
        run.status = std::max(run.status, kWouldChange);
    }
    // Works as a filter: the text is written even when nothing changed, and fwrite keeps NUL bytes
    // in it.
    if (!run.check && !run.diff) fwrite(res.text.data(), 1, res.text.size(), stdout);
}

void format_file(Run& run, const std::string& path) {
    std::string text, error;
    if (!read_file(path, text, error)) {
        fprintf(stderr, "tavo fmt: %s: %s\n", path.c_str(), error.c_str());
        run.status = kTrouble;
        return;
    }
    tavoc::fmt::CheckSetup setup;
    tavoc::fmt::FormatOptions options;
    if (!prepare(run, path, setup, options)) return;
    tavoc::fmt::FormatResult res = tavoc::fmt::format_source(text, setup, options);
    report(path, res);
    // An unchanged file is not written, so it keeps its modification time.
    if (!res.changed) return;
    if (run.diff) fputs(tavoc::fmt::unified_diff(text, res.text, path).c_str(), stdout);
    // Only --check raises the status to 1; --diff alone leaves it as it is even when there are
    // differences.
    if (run.check) {
        if (!run.diff) printf("%s\n", path.c_str());
        run.status = std::max(run.status, kWouldChange);
    }
    if (run.check || run.diff) return;
    if (!write_in_place(path, res.text, error)) {
        fprintf(stderr, "tavo fmt: %s: cannot write: %s (the file is unchanged)\n", path.c_str(),
                error.c_str());
        run.status = kTrouble;
    }
}

}  // namespace

int fmt_command(int argc, char** argv) {
    Options o;
    o.command = kFmt;
    if (int status = read_command_line(argc, argv, o); status >= 0) return status;
    const std::vector<std::string>& operands = o.operands;
    if (operands.empty()) return usage("no file given (- formats standard input)");
    // The first "-" reads standard input to its end, so a second would find nothing left.
    if (std::count(operands.begin(), operands.end(), "-") > 1)
        return usage("standard input can be given once");

    Run run;
    run.check = o.check;
    run.diff = o.diff;
    run.stdin_name = o.stdin_name;
    run.settings = o.settings;
    // A failing operand does not stop the ones after it; run.status carries the worst result to
    // the end.
    for (const std::string& op : operands) {
        if (op == "-") {
            format_stdin(run);
            continue;
        }
        struct stat st;
        if (stat(op.c_str(), &st) != 0) {
            fprintf(stderr, "tavo fmt: %s: %s\n", op.c_str(), strerror(errno));
            run.status = kTrouble;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> files;
            collect(op, files);
            for (const std::string& f : files) format_file(run, f);
        } else {
            // A file named directly is formatted whatever its name; the tests for extension and
            // hidden entries apply to directories only.
            format_file(run, op);
        }
    }
    return run.status;
}

}  // namespace tavo
