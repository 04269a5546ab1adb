// What a compilation reads and writes through.
//
// The compiler names its files (the source, include files, the macro
// library, the options file, its working files, the download file, the
// listing, the log and the markers) and asks this interface for them; the
// interface decides where each one is. The real file system serves the
// compatible driver, memory serves the language server and tests, and an
// overlay puts memory in front of the disk (unsaved editor buffers, working
// files kept out of the user's directory).
//
// Files come back as stdio streams so that every stage reads and writes them
// the same way wherever they live.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavoc {

enum class FileKind { missing, regular, directory, other };

// Replaced files, released on helper threads (see files.cpp).
class LateRelease;

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Opens `name` with an fopen mode ("r", "rb", "w", "wb", "w+", "r+"; an
    // "x" after a "w" creates the file only when no file has the name).
    // Null (errno set) when it cannot. Only a regular file opens for reading
    // (errno EISDIR for a directory, EINVAL for a FIFO, a device or a
    // socket), and the open never waits for one.
    virtual FILE* open(const std::string& name, const char* mode) = 0;
    virtual bool remove(const std::string& name) = 0;
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // Gives the file `from` the second name `to` (the content is shared
    // until either name is created anew). False when it cannot.
    virtual bool link(const std::string& from, const std::string& to) = 0;
    virtual FileKind kind(const std::string& name) = 0;
    // Names of the entries of a directory ("" is the working directory).
    virtual std::vector<std::string> list(const std::string& dir) = 0;
    // An identity of the file a name refers to, equal for two names of one
    // file; empty when it does not exist.
    virtual std::string identity(const std::string& name) = 0;
    // An anonymous read-write file that disappears when closed.
    virtual FILE* scratch() = 0;

    // The name as it exists: when `name` does not exist but exactly one
    // entry of its directory matches it ignoring case (a project written on
    // Windows), that entry; otherwise `name` unchanged.
    std::string resolve_case(const std::string& name);
    bool same_file(const std::string& a, const std::string& b);
    // The whole content, or false.
    bool read_all(const std::string& name, std::string& out);
};

// The real file system; relative names are taken against `root` (empty: the
// working directory).
//
// Writing ("w") over an old regular file of one name creates a new file in
// its place, with the old one's permissions, owner and group, rather than
// truncating it: what the old file held is freed on a helper thread, and the
// new one is not flushed when it is closed (ext4 flushes a file that was
// truncated, so that a crash cannot leave it empty). A file with more names
// or with extended attributes (an access list) is truncated, so that its
// other names see the new content and it keeps what only it carries.
// Destroying the object waits for the helper threads.
class DiskFileSystem : public FileSystem {
  public:
    explicit DiskFileSystem(std::string root = "");
    FILE* open(const std::string& name, const char* mode) override;
    bool remove(const std::string& name) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool link(const std::string& from, const std::string& to) override;
    FileKind kind(const std::string& name) override;
    std::vector<std::string> list(const std::string& dir) override;
    std::string identity(const std::string& name) override;
    FILE* scratch() override;

  private:
    std::string path(const std::string& name) const;
    std::string root_;
    std::shared_ptr<LateRelease> late_;
};

// Files held in memory. Names are compared as given (after "./" prefixes
// and repeated slashes are folded); directories exist implicitly.
class MemoryFileSystem : public FileSystem {
  public:
    FILE* open(const std::string& name, const char* mode) override;
    bool remove(const std::string& name) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool link(const std::string& from, const std::string& to) override;
    FileKind kind(const std::string& name) override;
    std::vector<std::string> list(const std::string& dir) override;
    std::string identity(const std::string& name) override;
    FILE* scratch() override;

    void add(const std::string& name, std::string content);
    bool has(const std::string& name);
    // The content of a file (empty when there is none).
    std::string content(const std::string& name);
    std::vector<std::string> names();

  private:
    struct Data;
    std::shared_ptr<Data> find(const std::string& name);
    FileKind kind_locked(const std::string& key);
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Data>> files_;
};

// Memory in front of another file system: a name present in memory is read
// from there; everything written goes to memory, except the names given to
// redirect, which are read and written in the lower file system under the
// name given there.
class OverlayFileSystem : public FileSystem {
  public:
    explicit OverlayFileSystem(std::shared_ptr<FileSystem> lower)
        : lower_(std::move(lower)), upper_(std::make_shared<MemoryFileSystem>()) {}
    FILE* open(const std::string& name, const char* mode) override;
    bool remove(const std::string& name) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool link(const std::string& from, const std::string& to) override;
    FileKind kind(const std::string& name) override;
    std::vector<std::string> list(const std::string& dir) override;
    std::string identity(const std::string& name) override;
    FILE* scratch() override;

    MemoryFileSystem& memory() { return *upper_; }
    void redirect(const std::string& name, const std::string& lower_name) {
        route(name, lower_, lower_name);
    }
    // The name `name` read and written in `place` as `name_there`.
    void route(const std::string& name, std::shared_ptr<FileSystem> place,
               const std::string& name_there) {
        through_[name] = {std::move(place), name_there};
    }

  private:
    struct Route {
        std::shared_ptr<FileSystem> place;
        std::string name;
    };
    bool goes_down(const std::string& name) const { return through_.count(name) != 0; }
    const Route& below(const std::string& name) const { return through_.at(name); }
    // Both names routed to one file system.
    bool same_place(const std::string& a, const std::string& b) const {
        return goes_down(a) && goes_down(b) && below(a).place == below(b).place;
    }
    std::shared_ptr<FileSystem> lower_;
    std::shared_ptr<MemoryFileSystem> upper_;
    std::map<std::string, Route> through_;
    std::set<std::string> removed_;  // names removed from the view of the lower system
};

// Files that have names only inside this object: their data lives on disk
// in `dir` but under no name there, so nothing of them is left whatever ends
// the process (where the file system cannot hold a file without a name, a
// hidden name of their own is removed at the end and on SIGTERM, SIGINT and
// SIGHUP). The working files of a build, and its outputs until they land.
// Creating a name anew ("w") gives it fresh content; names that shared the
// old content keep it.
class AnonymousFileSystem : public FileSystem {
  public:
    explicit AnonymousFileSystem(std::string dir);
    ~AnonymousFileSystem() override;
    FILE* open(const std::string& name, const char* mode) override;
    bool remove(const std::string& name) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool link(const std::string& from, const std::string& to) override;
    FileKind kind(const std::string& name) override;
    std::vector<std::string> list(const std::string& dir) override;
    std::string identity(const std::string& name) override;
    FILE* scratch() override;

    // Gives the file `name` the path `path` on disk (in `dir`, or on the same
    // file system), replacing the file there in one step; a regular file
    // there passes its permissions on. The old file is swapped out rather
    // than renamed over, which on ext4 would flush the new one first, and
    // freed on a helper thread. False (errno set) when it cannot; the file
    // keeps no name then.
    bool publish(const std::string& name, const std::string& path);
    // The whole content of `name` into the stream `to`; false on a failure
    // (errno set).
    bool copy_to(const std::string& name, FILE* to);

    struct Anchor;

  private:
    std::shared_ptr<Anchor> find(const std::string& name);
    std::string dir_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Anchor>> files_;
    std::shared_ptr<LateRelease> late_;
};

// The outputs of one build, written under no name of their own and put in
// place together at the end, or none of them: a build whose depfile cannot
// be written leaves no fresh download file that make would take as current.
// An output whose place holds no regular file (a device, a FIFO, /dev/null)
// is written through, never replaced; "-" is standard output.
class OutputSet {
  public:
    // Claims the output `path`: what holds it until it lands (the output is
    // opened there under the name `path`).
    std::shared_ptr<FileSystem> holder(const std::string& path);
    // Claims the output `path` with these bytes.
    bool write(const std::string& path, std::string_view bytes);
    // The output is not to land after all (a build with errors).
    void drop(const std::string& path);
    bool empty() const { return outputs_.empty(); }

    struct Problem {
        std::string path;
        std::string text;
    };
    // Lands every output. Refused, with nothing written, when an output is
    // one of `inputs` (by path or as the same file, a hard link included)
    // or two outputs are one file; then and on any failure `problem` says
    // which output and why.
    bool land(const std::vector<std::string>& inputs, Problem& problem);

  private:
    struct Output {
        std::string path;
        std::shared_ptr<AnonymousFileSystem> holder;
    };
    std::vector<Output> outputs_;
    std::map<std::string, std::shared_ptr<AnonymousFileSystem>> by_dir_;
};

// Flushes and closes standard output at the end of a program: false, with a
// message naming `program` on standard error, when what was written did not
// all arrive (a full device, an I/O error), so the exit status can say so.
bool finish_standard_output(const char* program);

// A random text of `n` letters and digits, for names no other run takes.
std::string random_name_part(size_t n = 12);

}  // namespace tavoc
