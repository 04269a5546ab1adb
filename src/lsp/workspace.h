// What the server knows of the user's files: the open documents, the files
// on disk they reach, which source includes which (the workspace scan), how
// each source is compiled (the resolver and its project file, as tavo build
// does) and what the last compiles found.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "lsp/documents.h"
#include "lsp/outline.h"
#include "lsp/protocol.h"
#include "pipeline/compile.h"
#include "pipeline/resolve.h"

namespace tavoc::lsp {

// A file on disk as last read.
struct DiskFile {
    std::string text;
    Outline outline;
    long long mtime_ns = 0;
    long long size = 0;
};

// Files read from disk, read again when they change; safe to share.
class DiskFiles {
  public:
    // The file as it is now; null when it cannot be read (or is too large).
    std::shared_ptr<const DiskFile> get(const std::string& path);
    void forget(const std::string& path);
    void clear();

  private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const DiskFile>> files_;
};

// A user's file as a feature reads it: the open document or the disk.
struct SourceFile {
    std::string uri;
    std::string path;
    const std::string* text = nullptr;
    const Outline* outline = nullptr;
    std::shared_ptr<const DiskFile> keep;
};

// How the sources of one directory tree are compiled: the settings of the
// command line and the workspace root.
class BuildContext {
  public:
    BuildContext(BuildSettings settings, std::string root)
        : settings_(std::move(settings)), root_(std::move(root)) {}
    const std::string& root() const { return root_; }
    // The directory relative names are taken against for a source: the
    // workspace root when the source lies below it, else the directory of
    // its project file, else its own (as `tavo check` run from there).
    std::string working_dir(FileSystem& fs, const std::string& source) const;
    // The request tavo check would make for `source` on `fs` (which has the
    // open documents in front of the disk), with the checks of `checks`
    // (null: none) filled from its project file. False with `error` when its
    // project file is bad.
    bool request_for(const std::string& source, std::shared_ptr<FileSystem> fs, CompileRequest& req,
                     tavo::ProjectError& error, checks::Settings* checks = nullptr) const;

    // The rule pages the checks' findings link to.
    const std::string& rule_pages() const { return rule_pages_; }

  private:
    BuildSettings settings_;
    std::string root_;
    std::string rule_pages_ = checks::doc_file();
};

// Which source includes which, over the workspace's sources on disk (and
// the open documents in front of them); safe to share.
class WorkspaceIndex {
  public:
    // The sources on disk that include `path` directly.
    std::vector<std::string> includers(const BuildContext& build, DiskFiles& disk,
                                       const std::string& path);
    // Forgets the scan (a source was created, changed or deleted on disk).
    void invalidate();

  private:
    void scan(const BuildContext& build, DiskFiles& disk);
    std::mutex mutex_;
    bool scanned_ = false;
    std::map<std::string, std::vector<std::string>> included_by_;
};

// The include files of `file` (as the compiler would open them for the
// program `request` describes), resolved through `fs`.
std::vector<std::string> resolved_includes(FileSystem& fs, const CompileRequest& request,
                                           const std::string& file, const Outline& outline);

// What one compile of a program left.
struct ProgramResult {
    std::string root;                         // the compiled source (path)
    std::map<std::string, json> diagnostics;  // uri -> array, every file of the program
    std::vector<ProgramSymbol> programs;
    std::set<std::string> dependencies;  // absolute paths, the root among them
    CompileRequest request;              // as compiled (for look-ups in its files)
};

class Workspace {
  public:
    Workspace(BuildSettings settings) : settings_(std::move(settings)) {}

    void set_root(const std::string& dir);
    const BuildContext& build() const { return *build_; }
    std::shared_ptr<const BuildContext> build_ptr() const { return build_; }
    DiskFiles& disk() { return disk_; }
    WorkspaceIndex& index() { return index_; }

    std::map<std::string, Document>& documents() { return docs_; }
    const Document* find(const std::string& uri) const;
    // The open document a request names; RequestError when it is not open.
    const Document& require(const json& params) const;
    std::string uri_of_path(const std::string& path) const;
    const Document* open_path(const std::string& path) const;

    // The results of the last compiles, by root path.
    using Results = std::map<std::string, std::shared_ptr<const ProgramResult>>;
    Results& results() { return results_; }
    const ProgramSymbol* program_symbol(const std::string& name) const;
    // The compiles whose program reads `path`.
    std::vector<const ProgramResult*> results_reading(const std::string& path) const;

    // Every file the names of `doc` may be declared or used in: the files
    // of the programs that read it (as last compiled), the open documents,
    // and the include files they reach.
    std::vector<SourceFile> program_files(const Document& doc);
    // Where `#include "name"` in the file `from` leads; empty when nowhere.
    std::string find_include(const std::string& from, const std::string& name);
    // A file's text and outline, open or on disk.
    bool source_file(const std::string& path, SourceFile& out);

  private:
    BuildSettings settings_;
    std::shared_ptr<const BuildContext> build_ =
        std::make_shared<BuildContext>(BuildSettings{}, "");
    std::map<std::string, Document> docs_;
    DiskFiles disk_;
    WorkspaceIndex index_;
    Results results_;
};

// A file system with the open documents in front of the disk, relative
// names against `working_dir`.
std::shared_ptr<OverlayFileSystem> overlay_of(
    const std::vector<std::pair<std::string, std::string>>& open_files,
    const std::string& working_dir);

}  // namespace tavoc::lsp
