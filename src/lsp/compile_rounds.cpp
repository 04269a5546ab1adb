/*
 * Works out which programs the open documents belong to and compiles those that a change touches.
 * Round::run collects the root programs of the open files, keeps the previous result of a root
 * that no changed file reaches, and compiles the others. The open texts are handed to the file
 * system overlay that the include walks and the compiles read through. Closures and outlines are
 * cached for the length of one round. A cancelled compile ends the round early, with the results
 * so far and `cancelled` set.
 */
#include "lsp/compile_rounds.h"

#include <algorithm>

#include "base/paths.h"
#include "lsp/diagnostics.h"

namespace tavoc::lsp {

namespace {

// Limits of one round's include walks.
constexpr size_t kMaxClosure = 512;
// Bounds the climb from includer to includer. The closure limit above is tested before each file
// is scanned, so the includes of one file can still carry a set past 512.
constexpr int kMaxIncluderDepth = 32;

// The caches are never refreshed, so an object serves one round, during which the input must not
// change.
class Round {
  public:
    Round(const RoundInput& in, DiskFiles& disk, WorkspaceIndex& index,
          const std::atomic<bool>& cancel)
        : in_(in), disk_(disk), index_(index), cancel_(cancel) {
        for (const RoundInput::File& f : in.files) open_.emplace_back(f.path, f.text);
        // The working directory of a file has to be known before its own overlay can be made; this
        // one, based at "/", is there to ask for it.
        probe_ = overlay_of(open_, "/");
    }

    RoundOutput run() {
        RoundOutput out;
        std::vector<std::string> roots;
        for (const RoundInput::File& f : in_.files)
            for (const std::string& r : roots_of(f.path))
                if (std::find(roots.begin(), roots.end(), r) == roots.end()) roots.push_back(r);
        for (const std::string& root : roots) {
            auto prev = in_.previous.find(root);
            // An unaffected root shares its previous result instead of a copy.
            if (prev != in_.previous.end() && !affected(root, *prev->second)) {
                out.results[root] = prev->second;
                continue;
            }
            std::shared_ptr<ProgramResult> r = compile_root(root);
            // Null means cancelled and nothing else: an invalid project file still yields a
            // result, with its error as a diagnostic.
            if (!r) {
                out.cancelled = true;
                return out;
            }
            out.results[root] = r;
        }
        return out;
    }

  private:
    // The files an open document's text reaches through its include lines.
    const std::set<std::string>& closure(const std::string& path) {
        auto it = closures_.find(path);
        if (it != closures_.end()) return it->second;
        // The entry exists before the walk, so a failed request is cached as an empty set and not
        // tried again this round. References into a std::map stay valid when other entries are
        // added.
        std::set<std::string>& out = closures_[path];
        CompileRequest req;
        tavo::ProjectError error;
        auto fs = overlay_of(open_, in_.build->working_dir(*probe_, path));
        if (!in_.build->request_for(path, fs, req, error)) return out;
        std::vector<std::string> todo{path};
        while (!todo.empty() && out.size() < kMaxClosure) {
            std::string file = todo.back();
            todo.pop_back();
            const Outline* outline = outline_of(file);
            if (!outline) continue;
            for (const std::string& inc : resolved_includes(*fs, req, file, *outline)) {
                // Relative names are resolved against the working directory of `path`, where the
                // walk began, not that of the including file; compile_root does the same with its
                // root.
                std::string abs = absolute_path(inc[0] == '/' ? inc : join_path(fs_dir(path), inc));
                // insert reports whether the name is new, which ends the walk on circular
                // includes. `path` never enters its own closure, so callers compare it separately.
                if (abs != path && out.insert(abs).second) todo.push_back(abs);
            }
        }
        return out;
    }

    std::string fs_dir(const std::string& path) { return in_.build->working_dir(*probe_, path); }

    const Outline* outline_of(const std::string& path) {
        // The text of an open document takes precedence over the file on disk.
        for (const RoundInput::File& f : in_.files) {
            if (f.path != path) continue;
            auto it = outlines_.find(path);
            if (it == outlines_.end()) it = outlines_.emplace(path, scan_outline(f.text)).first;
            return &it->second;
        }
        std::shared_ptr<const DiskFile> d = disk_.get(path);
        if (!d) return nullptr;
        // Holds on to the file for the rest of the round, because the returned pointer leads into
        // it.
        kept_.push_back(d);
        return &d->outline;
    }

    // The programs an open file is checked in: the open documents that
    // include it and are included by no other open one; else the sources of
    // the workspace that include it and are included by none; else itself.
    std::vector<std::string> roots_of(const std::string& path) {
        std::vector<std::string> including;
        for (const RoundInput::File& f : in_.files)
            if (f.path != path && reads(f.path, path)) including.push_back(f.path);
        std::vector<std::string> tops;
        for (const std::string& x : including) {
            // An includer that another open includer reads is no root: if a and b both read the
            // file and b reads a, only b remains. Two that read each other rule each other out,
            // and the search goes on in the workspace.
            bool top = true;
            for (const std::string& y : including)
                if (y != x && reads(y, x)) top = false;
            if (top) tops.push_back(x);
        }
        if (!tops.empty()) return tops;
        // The workspace: up the chain of includers to one that nobody includes.
        std::string at = path;
        // Files already visited are taken out of the includers, so a circular chain ends the
        // climb.
        std::set<std::string> seen{path};
        for (int depth = 0; depth < kMaxIncluderDepth; ++depth) {
            std::vector<std::string> up = index_.includers(*in_.build, disk_, at);
            up.erase(std::remove_if(up.begin(), up.end(),
                                    [&](const std::string& u) { return seen.count(u) != 0; }),
                     up.end());
            if (up.empty()) break;
            // Follows only the first includer at each step, so the climb ends in one root; with no
            // includer at all that is `path` itself.
            at = up.front();
            seen.insert(at);
        }
        return {at};
    }

    // Whether the program `root` reads the file `path`: its last compile
    // did, or its text's include lines reach it now.
    bool reads(const std::string& root, const std::string& path) {
        auto prev = in_.previous.find(root);
        if (prev != in_.previous.end() && prev->second->dependencies.count(path)) return true;
        return closure(root).count(path) != 0;
    }

    bool affected(const std::string& root, const ProgramResult& prev) {
        if (in_.everything) return true;
        // The previous dependencies cover what the last compile read; the closure adds a file that
        // an include line has brought in since.
        for (const std::string& c : in_.changed)
            if (c == root || prev.dependencies.count(c) || closure(root).count(c)) return true;
        return false;
    }

    // An open file keeps the URI it was opened under, so its diagnostics do not go to a second
    // spelling of the same path.
    std::string uri_of(const std::string& path) const {
        for (const RoundInput::File& f : in_.files)
            if (f.path == path) return f.uri;
        return path_to_uri(path);
    }

    std::shared_ptr<ProgramResult> compile_root(const std::string& root) {
        auto out = std::make_shared<ProgramResult>();
        out->root = root;
        const std::string dir = in_.build->working_dir(*probe_, root);
        auto fs = overlay_of(open_, dir);
        tavo::ProjectError error;
        // The root has a list even if nothing is found in it.
        out->diagnostics[uri_of(root)] = json::array();
        // The checks as tavo check runs them: their defaults, then the
        // project file's levels and machine limits.
        checks::Settings checks;
        if (!in_.build->request_for(root, fs, out->request, error, &checks)) {
            out->request.checks = nullptr;
            // The project file says what the program is built with: its
            // error stands in it, and at the top of the program.
            std::string project = absolute_path(join_path(dir, error.file));
            Diagnostic d;
            d.file = project;
            d.line = error.line;
            d.column = error.column;
            d.end_column = error.column + 1;
            d.text = error.message;
            out->diagnostics[uri_of(project)].push_back(to_lsp(d, uri_of(project)));
            Diagnostic top;
            top.text = "the project file is invalid: " + error.text();
            out->diagnostics[uri_of(root)].push_back(to_lsp(top, uri_of(root)));
            // With the project file among the dependencies, `affected` sees a later change to it
            // and the root is compiled again.
            out->dependencies = {root, project};
            return out;
        }
        // Set for this one call only: the request lives on in the result, beyond the round and its
        // flag.
        out->request.cancel = &cancel_;
        CompileResult res = compile(out->request);
        out->request.cancel = nullptr;
        out->request.checks = nullptr;  // `checks` ends here
        // The flag is read again because it may have been raised after the compile finished; such
        // a result is dropped too.
        if (res.cancelled || cancel_.load()) return nullptr;
        auto absolute = [&](const std::string& name) {
            return absolute_path(name.empty() || name[0] == '/' ? name : join_path(dir, name));
        };
        out->programs = res.programs;
        // Dependencies are stored as absolute paths, since `reads` and `affected` look up whole
        // paths in them.
        out->dependencies.insert(root);
        for (const std::string& d : res.dependencies) out->dependencies.insert(absolute(d));
        if (out->request.project) out->dependencies.insert(absolute(out->request.project->file));
        for (const Diagnostic& d : res.diagnostics) {
            std::string path = d.file.empty() ? root : absolute(d.file);
            std::string uri = uri_of(path);
            // A URI seen for the first time yields a null value here, which the next line turns
            // into a list.
            json& list = out->diagnostics[uri];
            if (!list.is_array()) list = json::array();
            list.push_back(
                to_lsp(d, uri, [&](const std::string& file) { return uri_of(absolute(file)); }));
        }
        // Findings join the list of their file behind the compiler's diagnostics; one without a
        // file goes to the root.
        for (const checks::Finding& f : res.findings) {
            std::string uri = uri_of(f.file.empty() ? root : absolute(f.file));
            json& list = out->diagnostics[uri];
            if (!list.is_array()) list = json::array();
            list.push_back(finding_to_lsp(f, uri, in_.build->rule_pages()));
        }
        return out;
    }

    const RoundInput& in_;
    DiskFiles& disk_;
    WorkspaceIndex& index_;
    const std::atomic<bool>& cancel_;
    std::vector<std::pair<std::string, std::string>> open_;
    std::shared_ptr<OverlayFileSystem> probe_;
    std::map<std::string, std::set<std::string>> closures_;
    std::map<std::string, Outline> outlines_;
    // Keeps alive the disk files whose outlines outline_of has handed out.
    std::vector<std::shared_ptr<const DiskFile>> kept_;
};

}  // namespace

// The Round is a temporary that only refers to its arguments, so they need to last no longer than
// this call.
RoundOutput run_round(const RoundInput& input, DiskFiles& disk, WorkspaceIndex& index,
                      const std::atomic<bool>& cancel) {
    return Round(input, disk, index, cancel).run();
}

}  // namespace tavoc::lsp
