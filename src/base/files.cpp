#include "base/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavoc {

// --- shared ---------------------------------------------------------------

std::string FileSystem::resolve_case(const std::string& name) {
    if (name.empty() || kind(name) != FileKind::missing) return name;
    size_t slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    if (leaf.empty()) return name;
    std::string found;
    int matches = 0;
    for (const std::string& entry : list(dir)) {
        if (strcasecmp(entry.c_str(), leaf.c_str()) == 0) {
            ++matches;
            found = entry;
        }
    }
    return matches == 1 ? dir + found : name;
}

bool FileSystem::same_file(const std::string& a, const std::string& b) {
    std::string ia = identity(a);
    return !ia.empty() && ia == identity(b);
}

bool FileSystem::read_all(const std::string& name, std::string& out) {
    out.clear();
    if (kind(name) != FileKind::regular) return false;
    FILE* f = open(name, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// --- disk -----------------------------------------------------------------

std::string DiskFileSystem::path(const std::string& name) const {
    if (root_.empty() || name.empty() || name[0] == '/') return name;
    return root_.back() == '/' ? root_ + name : root_ + "/" + name;
}

FILE* DiskFileSystem::open(const std::string& name, const char* mode) {
    std::string p = path(name);
    if (mode[0] == 'r') {
        // A directory opens on this platform but cannot be read.
        struct stat st;
        if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return nullptr;
        }
    }
    return fopen(p.c_str(), mode);
}

bool DiskFileSystem::remove(const std::string& name) {
    return std::remove(path(name).c_str()) == 0;
}

bool DiskFileSystem::rename(const std::string& from, const std::string& to) {
    return std::rename(path(from).c_str(), path(to).c_str()) == 0;
}

bool DiskFileSystem::link(const std::string& from, const std::string& to) {
    return ::link(path(from).c_str(), path(to).c_str()) == 0;
}

FileKind DiskFileSystem::kind(const std::string& name) {
    struct stat st;
    if (name.empty() || stat(path(name).c_str(), &st) != 0) return FileKind::missing;
    if (S_ISREG(st.st_mode)) return FileKind::regular;
    if (S_ISDIR(st.st_mode)) return FileKind::directory;
    return FileKind::other;
}

std::vector<std::string> DiskFileSystem::list(const std::string& dir) {
    std::vector<std::string> out;
    std::string p = dir.empty() ? (root_.empty() ? "." : root_) : path(dir);
    DIR* d = opendir(p.c_str());
    if (!d) return out;
    while (struct dirent* e = readdir(d)) out.emplace_back(e->d_name);
    closedir(d);
    return out;
}

std::string DiskFileSystem::identity(const std::string& name) {
    struct stat st;
    if (name.empty() || stat(path(name).c_str(), &st) != 0) return "";
    return "disk:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

FILE* DiskFileSystem::scratch() {
    return tmpfile();
}

// --- memory ---------------------------------------------------------------

struct MemoryFileSystem::Data {
    std::mutex mutex;
    std::string bytes;
};

namespace {

// A stream over one memory file, through glibc's custom streams. Writes at
// the position grow the file as a real file would.
struct MemoryStream {
    std::shared_ptr<void> keep;  // the Data, kept alive while open
    std::mutex* mutex;
    std::string* bytes;
    off64_t pos = 0;
    bool append = false;
};

ssize_t stream_read(void* cookie, char* buf, size_t size) {
    auto* s = static_cast<MemoryStream*>(cookie);
    std::lock_guard<std::mutex> lock(*s->mutex);
    if (s->pos >= static_cast<off64_t>(s->bytes->size())) return 0;
    size_t n = std::min(size, s->bytes->size() - static_cast<size_t>(s->pos));
    std::copy_n(s->bytes->data() + s->pos, n, buf);
    s->pos += static_cast<off64_t>(n);
    return static_cast<ssize_t>(n);
}

ssize_t stream_write(void* cookie, const char* buf, size_t size) {
    auto* s = static_cast<MemoryStream*>(cookie);
    std::lock_guard<std::mutex> lock(*s->mutex);
    if (s->append) s->pos = static_cast<off64_t>(s->bytes->size());
    size_t at = static_cast<size_t>(s->pos);
    if (s->bytes->size() < at + size) s->bytes->resize(at + size);
    memcpy(s->bytes->data() + at, buf, size);
    s->pos += static_cast<off64_t>(size);
    return static_cast<ssize_t>(size);
}

int stream_seek(void* cookie, off64_t* offset, int whence) {
    auto* s = static_cast<MemoryStream*>(cookie);
    std::lock_guard<std::mutex> lock(*s->mutex);
    off64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? s->pos
                                        : static_cast<off64_t>(s->bytes->size());
    off64_t to = base + *offset;
    if (to < 0) {
        errno = EINVAL;
        return -1;
    }
    s->pos = to;
    *offset = to;
    return 0;
}

int stream_close(void* cookie) {
    delete static_cast<MemoryStream*>(cookie);
    return 0;
}

FILE* open_stream(std::shared_ptr<void> keep, std::mutex* mutex, std::string* bytes,
                  const char* mode) {
    auto* s = new MemoryStream{std::move(keep), mutex, bytes};
    s->append = mode[0] == 'a';
    cookie_io_functions_t io{stream_read, stream_write, stream_seek, stream_close};
    FILE* f = fopencookie(s, mode, io);
    if (!f) delete s;
    return f;
}

std::string normal(const std::string& name) {
    std::string out;
    size_t i = 0;
    while (name.compare(i, 2, "./") == 0) i += 2;
    for (; i < name.size(); ++i) {
        if (name[i] == '/' && !out.empty() && out.back() == '/') continue;
        if (name[i] == '/' && name.compare(i, 3, "/./") == 0) {
            ++i;
            continue;
        }
        out += name[i];
    }
    return out;
}

}  // namespace

std::shared_ptr<MemoryFileSystem::Data> MemoryFileSystem::find(const std::string& name) {
    auto it = files_.find(normal(name));
    return it == files_.end() ? nullptr : it->second;
}

FILE* MemoryFileSystem::open(const std::string& name, const char* mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string key = normal(name);
    std::shared_ptr<Data> d = find(key);
    bool reading = mode[0] == 'r';
    if (reading && !d) {
        errno = kind_locked(key) == FileKind::directory ? EISDIR : ENOENT;
        return nullptr;
    }
    if (!reading) {
        if (!d || mode[0] == 'w') {
            // Creating a file anew gives the name fresh content; other names
            // that shared the old content keep it.
            d = std::make_shared<Data>();
            files_[key] = d;
        }
    }
    return open_stream(d, &d->mutex, &d->bytes, mode);
}

FileKind MemoryFileSystem::kind_locked(const std::string& key) {
    if (key.empty()) return FileKind::directory;
    if (files_.count(key)) return FileKind::regular;
    std::string prefix = key.back() == '/' ? key : key + "/";
    auto it = files_.lower_bound(prefix);
    if (it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0)
        return FileKind::directory;
    return FileKind::missing;
}

bool MemoryFileSystem::remove(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.erase(normal(name)) != 0;
}

bool MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<Data> d = find(from);
    if (!d) return false;
    files_.erase(normal(from));
    files_[normal(to)] = d;
    return true;
}

bool MemoryFileSystem::link(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<Data> d = find(from);
    if (!d || find(to)) return false;
    files_[normal(to)] = d;
    return true;
}

FileKind MemoryFileSystem::kind(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return kind_locked(normal(name));
}

std::vector<std::string> MemoryFileSystem::list(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string prefix = normal(dir);
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::set<std::string> out;
    for (const auto& [key, data] : files_) {
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = key.substr(prefix.size());
        out.insert(rest.substr(0, rest.find('/')));
    }
    return {out.begin(), out.end()};
}

std::string MemoryFileSystem::identity(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<Data> d = find(name);
    if (!d) return "";
    char buf[40];
    snprintf(buf, sizeof buf, "mem:%p", static_cast<void*>(d.get()));
    return buf;
}

FILE* MemoryFileSystem::scratch() {
    auto d = std::make_shared<Data>();
    return open_stream(d, &d->mutex, &d->bytes, "w+");
}

void MemoryFileSystem::add(const std::string& name, std::string content) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto d = std::make_shared<Data>();
    d->bytes = std::move(content);
    files_[normal(name)] = d;
}

bool MemoryFileSystem::has(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return find(name) != nullptr;
}

std::string MemoryFileSystem::content(const std::string& name) {
    std::shared_ptr<Data> d;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        d = find(name);
    }
    if (!d) return "";
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->bytes;
}

std::vector<std::string> MemoryFileSystem::names() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [key, data] : files_) out.push_back(key);
    return out;
}

// --- overlay --------------------------------------------------------------

FILE* OverlayFileSystem::open(const std::string& name, const char* mode) {
    if (goes_down(name)) return lower_->open(below(name), mode);
    if (mode[0] != 'r' || upper_->has(name)) return upper_->open(name, mode);
    if (removed_.count(name)) {
        errno = ENOENT;
        return nullptr;
    }
    return lower_->open(name, mode);
}

bool OverlayFileSystem::remove(const std::string& name) {
    if (goes_down(name)) return lower_->remove(below(name));
    if (lower_->kind(name) != FileKind::missing) removed_.insert(name);
    return upper_->remove(name);
}

bool OverlayFileSystem::rename(const std::string& from, const std::string& to) {
    // Between two names below, the lower file system renames; between a name
    // below and one in memory nothing can.
    if (goes_down(from) && goes_down(to)) return lower_->rename(below(from), below(to));
    if (goes_down(from) || goes_down(to)) return false;
    removed_.insert(from);
    removed_.erase(to);
    return upper_->rename(from, to);
}

bool OverlayFileSystem::link(const std::string& from, const std::string& to) {
    if (goes_down(from) && goes_down(to)) return lower_->link(below(from), below(to));
    if (goes_down(from) || goes_down(to)) return false;
    removed_.erase(to);
    return upper_->link(from, to);
}

FileKind OverlayFileSystem::kind(const std::string& name) {
    if (goes_down(name)) return lower_->kind(below(name));
    FileKind k = upper_->kind(name);
    if (k == FileKind::regular || removed_.count(name)) return k;
    FileKind below = lower_->kind(name);
    return below == FileKind::missing ? k : below;
}

std::vector<std::string> OverlayFileSystem::list(const std::string& dir) {
    std::set<std::string> out;
    for (std::string& n : lower_->list(dir)) out.insert(std::move(n));
    for (std::string& n : upper_->list(dir)) out.insert(std::move(n));
    return {out.begin(), out.end()};
}

std::string OverlayFileSystem::identity(const std::string& name) {
    if (goes_down(name)) return lower_->identity(below(name));
    std::string id = upper_->identity(name);
    if (!id.empty() || removed_.count(name)) return id;
    return lower_->identity(name);
}

FILE* OverlayFileSystem::scratch() {
    // Scratch files (the origin maps, as long as the program) live where the
    // files below do: on disk for a build, in memory for an editor.
    return lower_->scratch();
}

}  // namespace tavoc
