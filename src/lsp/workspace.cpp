/*
 * Holds what the language features know about files: open documents, cached disk files with their
 * outlines, and an index of which source includes which. BuildContext supplies the working
 * directory and the compile request for a source, and include lines are resolved with that
 * request's directories. An open document takes precedence over the file on disk in source_file,
 * while the index is built from disk files alone. DiskFiles and WorkspaceIndex guard their maps
 * with their own mutexes; the Workspace methods here take no lock around docs_ and results_.
 * Changing the root has to invalidate the index, which the next includers call then rebuilds.
 */
#include "lsp/workspace.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "base/files.h"
#include "base/paths.h"
#include "prep/include_path.h"

namespace tavoc::lsp {

namespace {

// 64 MiB, that is 67108864 bytes. It limits both the size reported by stat and the reading loop,
// as a file may grow between the two.
constexpr long long kMaxDiskFile = 64ll << 20;
// The workspace scan reads at most this many sources, this deep.
constexpr size_t kMaxScannedFiles = 4000;
// The root is depth 0, so directories up to twelve levels below it are read.
constexpr int kMaxScanDepth = 12;
// Files reached through include lines for the features, at most.
constexpr size_t kMaxProgramFiles = 256;

// Only the part after the last dot counts: "a.inc.bak" is no source. The extension is lowered
// first, so "PART.HLL" is one.
bool is_source_name(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = lower(name.substr(dot + 1));
    return ext == "hll" || ext == "inc";
}

// The last test is a prefix test, so "build-debug" and also "builder" are skipped.
bool skipped_directory(const std::string& name) {
    return name.empty() || name[0] == '.' || name == "node_modules" || name.rfind("build", 0) == 0;
}

// Walks depth first and adds to out, whose size is the shared limit for the whole recursion.
void list_sources(const std::string& dir, int depth, std::vector<std::string>& out) {
    if (depth > kMaxScanDepth || out.size() >= kMaxScannedFiles) return;
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
    // The directory is closed before any recursion, so nesting does not pile up open handles.
    // Sorting makes the order, and thus the choice of files when the limit cuts the scan short,
    // independent of how the file system lists them.
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name == "." || name == "..") continue;
        std::string path = join_path(dir, name);
        struct stat st;
        // lstat does not follow symbolic links, so a link to a parent directory cannot make the
        // walk circle; linked sources are left out too.
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!skipped_directory(name)) list_sources(path, depth + 1, out);
        } else if (S_ISREG(st.st_mode) && is_source_name(name)) {
            out.push_back(path);
            if (out.size() >= kMaxScannedFiles) return;
        }
    }
}

// True only for paths strictly inside dir. The slash test keeps "/a/bc" from counting as below
// "/a/b". The root "/" needs its own case because it already ends in the slash.
bool below(const std::string& path, const std::string& dir) {
    if (dir.empty()) return false;
    if (dir == "/") return true;
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

}  // namespace

// --- disk files ------------------------------------------------------------

std::shared_ptr<const DiskFile> DiskFiles::get(const std::string& path) {
    // This stat is the stamp the cache entry is checked against: time in nanoseconds and size must
    // both match. A caller may still hold an older DiskFile, which its shared_ptr keeps alive
    // after the entry is replaced.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxDiskFile)
        return nullptr;
    long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = files_.find(path);
        if (it != files_.end() && it->second->mtime_ns == mtime && it->second->size == st.st_size)
            return it->second;
    }
    // Opened as the compiler opens its inputs: never a FIFO or a device,
    // even one swapped in since the look above, which could block the server.
    FILE* f = DiskFileSystem().open(path, "rb");
    // The lock is not held while reading and scanning, so a large file does not stop other
    // threads. Two threads may then read the same file, and the later one's result stays in the
    // map.
    if (!f) return nullptr;
    auto file = std::make_shared<DiskFile>();
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 &&
           file->text.size() < static_cast<size_t>(kMaxDiskFile))
        file->text.append(buf, n);
    fclose(f);
    file->outline = scan_outline(file->text);
    // The stamp stored is the one taken before opening. If the file changes while it is read, the
    // next call finds a different stamp and reads it again.
    file->mtime_ns = mtime;
    file->size = st.st_size;
    std::lock_guard<std::mutex> lock(mutex_);
    files_[path] = file;
    return file;
}

// Drops only the map's reference; a caller that holds the file can go on using it.
void DiskFiles::forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
}

void DiskFiles::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.clear();
}

// --- how sources are compiled ---------------------------------------------

std::string BuildContext::working_dir(FileSystem& fs, const std::string& source) const {
    // The workspace root wins over a project file, and the source's own directory is the last
    // resort. With root "/w", "/w/x/a.hll" is compiled in "/w"; for "/v/a.hll" the project file's
    // directory is used if there is one, else "/v".
    if (below(source, root_)) return root_;
    if (!settings_.no_project) {
        std::string project = settings_.project_file.empty()
                                  ? tavo::find_project_file(fs, parent_dir(source))
                                  : settings_.project_file;
        if (!project.empty()) return parent_dir(absolute_path(project));
    }
    return parent_dir(source);
}

// Both output flags are turned off before the settings are resolved, since the server wants the
// findings and not the files. On false, error tells the reason.
bool BuildContext::request_for(const std::string& source, std::shared_ptr<FileSystem> fs,
                               CompileRequest& req, tavo::ProjectError& error,
                               checks::Settings* checks) const {
    req.source = source;
    req.files = std::move(fs);
    req.write_outputs = false;
    req.return_outputs = false;
    return resolve_build(settings_, req, error, checks);
}

// Copies each open text into the memory layer, so the file system returned does not depend on the
// documents staying open or unchanged.
std::shared_ptr<OverlayFileSystem> overlay_of(
    const std::vector<std::pair<std::string, std::string>>& open_files,
    const std::string& working_dir) {
    auto fs = std::make_shared<OverlayFileSystem>(std::make_shared<DiskFileSystem>(working_dir));
    for (const auto& [path, text] : open_files) fs->memory().add(path, text);
    return fs;
}

// Keeps the order of the include lines and any repeats, and silently leaves out names that lead to
// no regular file. The paths may be relative, so a caller that uses them as keys must make them
// absolute first.
std::vector<std::string> resolved_includes(FileSystem& fs, const CompileRequest& request,
                                           const std::string& file, const Outline& outline) {
    std::vector<std::string> out;
    for (const IncludeInfo& inc : outline.includes) {
        if (inc.file.empty()) continue;
        std::string path = find_include_file(fs, file, inc.file, request.include_from_including_dir,
                                             request.include_dirs);
        if (fs.kind(path) == FileKind::regular) out.push_back(path);
    }
    return out;
}

// --- the workspace scan ----------------------------------------------------

void WorkspaceIndex::invalidate() {
    // Only marks the index as stale; the scan waits until includers is called next.
    std::lock_guard<std::mutex> lock(mutex_);
    scanned_ = false;
    included_by_.clear();
}

// Must be called with mutex_ held, as includers does; it takes no lock itself. The map goes from
// an included file's absolute path to the sources that name it directly, so includers of includers
// need further lookups.
void WorkspaceIndex::scan(const BuildContext& build, DiskFiles& disk) {
    included_by_.clear();
    // Set before the early return, so a workspace without a usable root is not tried again on each
    // call.
    scanned_ = true;
    // A root of "/" would mean walking the whole file system.
    if (build.root().empty() || build.root() == "/") return;
    std::vector<std::string> sources;
    list_sources(build.root(), 0, sources);
    auto fs = std::make_shared<DiskFileSystem>(build.root());
    for (const std::string& path : sources) {
        std::shared_ptr<const DiskFile> f = disk.get(path);
        if (!f || f->outline.includes.empty()) continue;
        CompileRequest req;
        tavo::ProjectError error;
        // A source whose project cannot be resolved adds nothing to the index, but the scan goes
        // on with the others.
        if (!build.request_for(path, fs, req, error)) continue;
        for (const std::string& inc : resolved_includes(*fs, req, path, f->outline))
            included_by_[absolute_path(inc)].push_back(path);
    }
}

std::vector<std::string> WorkspaceIndex::includers(const BuildContext& build, DiskFiles& disk,
                                                   const std::string& path) {
    // The lock is held through a first scan, so other callers wait for the finished index instead
    // of scanning too. The result is a copy and stays valid after a later invalidate.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!scanned_) scan(build, disk);
    auto it = included_by_.find(path);
    return it == included_by_.end() ? std::vector<std::string>{} : it->second;
}

// --- the workspace ---------------------------------------------------------

void Workspace::set_root(const std::string& dir) {
    // A new BuildContext replaces the old one instead of being changed, so whoever shares the old
    // pointer keeps a consistent root.
    build_ = std::make_shared<BuildContext>(settings_, dir.empty() ? dir : normalize_path(dir));
    index_.invalidate();
}

// The pointer leads into docs_ and must not be kept once the document is removed.
const Document* Workspace::find(const std::string& uri) const {
    auto it = docs_.find(uri);
    return it == docs_.end() ? nullptr : &it->second;
}

// For requests that need an open document: a URI not found ends the request with an
// invalid-parameters error, so callers need no null check.
const Document& Workspace::require(const json& params) const {
    std::string uri = document_uri(params);
    const Document* d = find(uri);
    if (!d) throw RequestError{kInvalidParams, "document not open: " + uri};
    return *d;
}

// Documents are keyed by URI, and different spellings such as "%7E" and "~" can name one path, so
// the lookup by path has to go through them all.
const Document* Workspace::open_path(const std::string& path) const {
    for (const auto& [uri, doc] : docs_)
        if (doc.path == path) return &doc;
    return nullptr;
}

// Prefers the client's own spelling of the URI, so that the editor recognises the document it has
// open.
std::string Workspace::uri_of_path(const std::string& path) const {
    const Document* d = open_path(path);
    return d ? d->uri : path_to_uri(path);
}

// Returns the first match in the order of results_; the pointer belongs to that result and lives
// only as long as it does.
const ProgramSymbol* Workspace::program_symbol(const std::string& name) const {
    for (const auto& [root, result] : results_)
        for (const ProgramSymbol& p : result->programs)
            if (p.name == name) return &p;
    return nullptr;
}

// Finds the results that list path among their dependencies. The path must be spelled as it is
// there, and the pointers are borrowed from results_.
std::vector<const ProgramResult*> Workspace::results_reading(const std::string& path) const {
    std::vector<const ProgramResult*> out;
    for (const auto& [root, result] : results_)
        if (result->dependencies.count(path)) out.push_back(result.get());
    return out;
}

// text and outline are borrowed pointers. For a disk file, keep holds the DiskFile they lead into,
// so it must live as long as they are used; for an open document they lead into docs_ and last
// only while it stays open and unchanged.
bool Workspace::source_file(const std::string& path, SourceFile& out) {
    out = SourceFile{};
    out.path = path;
    if (const Document* d = open_path(path)) {
        out.uri = d->uri;
        out.text = &d->text;
        out.outline = &d->outline();
        return true;
    }
    std::shared_ptr<const DiskFile> f = disk_.get(path);
    if (!f) return false;
    out.uri = path_to_uri(path);
    out.keep = f;
    out.text = &f->text;
    out.outline = &f->outline;
    return true;
}

// Resolves an include name as written in from to an absolute path, with open documents laid over
// the disk. It gives the empty string when the name leads to no regular file.
std::string Workspace::find_include(const std::string& from, const std::string& name) {
    if (name.empty()) return "";
    std::vector<std::pair<std::string, std::string>> open;
    for (const auto& [uri, doc] : docs_) open.emplace_back(doc.path, doc.text);
    auto probe = std::make_shared<DiskFileSystem>();
    auto fs = overlay_of(open, build_->working_dir(*probe, from));
    // The program that reads `from` decides the include directories; a file
    // compiled on its own has those of its own project.
    CompileRequest req;
    std::vector<const ProgramResult*> readers = results_reading(from);
    if (!readers.empty()) {
        // When several programs read the file, the first one's include directories are used, so
        // one answer is given even if the programs would differ.
        req = readers.front()->request;
    } else {
        tavo::ProjectError error;
        build_->request_for(from, fs, req, error);
    }
    std::string path =
        find_include_file(*fs, from, name, req.include_from_including_dir, req.include_dirs);
    if (fs->kind(path) != FileKind::regular) return "";
    // A relative result is relative to the working directory, not to the directory of from, so it
    // is joined with the same directory the overlay was made with.
    return absolute_path(path[0] == '/' ? path
                                        : join_path(build_->working_dir(*probe, from), path));
}

// Collects files in order of closeness: the document, what its programs read, the other open
// documents, then what include lines lead to. If the limit is reached, the files least related to
// the document are the ones left out.
std::vector<SourceFile> Workspace::program_files(const Document& doc) {
    std::vector<SourceFile> files;
    std::set<std::string> seen;
    auto add = [&](const std::string& path) {
        // A path enters seen even if it cannot be read, so it is not tried again. This also ends
        // the search when files include each other in a circle.
        if (files.size() >= kMaxProgramFiles || !seen.insert(path).second) return;
        SourceFile f;
        if (source_file(path, f)) files.push_back(std::move(f));
    };
    add(doc.path);
    for (const ProgramResult* r : results_reading(doc.path))
        for (const std::string& dep : r->dependencies) add(dep);
    for (const auto& [uri, d] : docs_) add(d.path);
    // files grows while this loop runs, so includes of newly added files are followed too. The
    // size is read anew each round for that reason.
    for (size_t k = 0; k < files.size() && files.size() < kMaxProgramFiles; ++k) {
        std::vector<IncludeInfo> includes = files[k].outline->includes;
        // from is a copy because add may push to files and move its elements, which would leave a
        // reference into files[k] dangling.
        std::string from = files[k].path;
        for (const IncludeInfo& inc : includes) {
            std::string path = find_include(from, inc.file);
            if (!path.empty()) add(path);
        }
    }
    return files;
}

}  // namespace tavoc::lsp
