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
#include <vector>

namespace tavoc {

enum class FileKind { missing, regular, directory, other };

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Opens `name` with an fopen mode ("r", "rb", "w", "wb", "w+", "r+").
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
class DiskFileSystem : public FileSystem {
  public:
    explicit DiskFileSystem(std::string root = "") : root_(std::move(root)) {}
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
        through_[name] = lower_name;
    }

  private:
    bool goes_down(const std::string& name) const { return through_.count(name) != 0; }
    const std::string& below(const std::string& name) const { return through_.at(name); }
    std::shared_ptr<FileSystem> lower_;
    std::shared_ptr<MemoryFileSystem> upper_;
    std::map<std::string, std::string> through_;
    std::set<std::string> removed_;  // names removed from the view of the lower system
};

}  // namespace tavoc
