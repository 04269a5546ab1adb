#include "base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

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

// --- replaced files, released late -------------------------------------------
//
// Closing the last descriptor of a file that has no name left frees its
// blocks and its cached pages: tens of milliseconds of kernel time for a
// listing of a hundred megabytes, which a helper thread takes on instead of
// the compilation.

class LateRelease {
  public:
    LateRelease() = default;
    LateRelease(const LateRelease&) = delete;
    LateRelease& operator=(const LateRelease&) = delete;
    ~LateRelease() {
        for (std::thread& t : threads_) t.join();
    }

    // Closes `fd` (of a file of `size` bytes) soon; a small file at once,
    // since a thread costs more than freeing it.
    void close(int fd, off_t size) {
        if (fd < 0) return;
        constexpr off_t kAtOnce = off_t{1} << 20;
        if (size >= kAtOnce) {
            std::lock_guard<std::mutex> lock(mutex_);
            try {
                threads_.emplace_back([fd] { ::close(fd); });
                return;
            } catch (const std::system_error&) {
                // No thread to be had: closed here.
            }
        }
        ::close(fd);
    }

  private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

namespace {

// Opens `path` for writing anew as a new file put in the place of an old one
// (see DiskFileSystem); the descriptor, or -1 when the old file is to be
// truncated as usual (errno says nothing then).
int open_fresh(const std::string& path, LateRelease& late);

}  // namespace

// --- disk -----------------------------------------------------------------

DiskFileSystem::DiskFileSystem(std::string root)
    : root_(std::move(root)), late_(std::make_shared<LateRelease>()) {}

std::string DiskFileSystem::path(const std::string& name) const {
    if (root_.empty() || name.empty() || name[0] == '/') return name;
    return root_.back() == '/' ? root_ + name : root_ + "/" + name;
}

FILE* DiskFileSystem::open(const std::string& name, const char* mode) {
    std::string p = path(name);
    if (mode[0] == 'w' && !strchr(mode, 'x')) {
        int fd = open_fresh(p, *late_);
        if (fd >= 0) {
            FILE* f = fdopen(fd, mode);
            if (!f) {
                int err = errno;
                ::close(fd);
                errno = err;
            }
            return f;
        }
    }
    if (mode[0] != 'r') return fopen(p.c_str(), mode);
    // Only a regular file is read. It is opened without blocking and then
    // examined, so that a FIFO (whose open waits for a writer) or a device
    // (which may never end) is refused rather than waited on, and a name
    // swapped for one between a look and the open cannot slip through.
    bool update = strchr(mode, '+') != nullptr;
    int fd = ::open(p.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = fdopen(fd, mode);
    if (!f) {
        int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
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

// The seek of a custom stream at `pos` in a file of `size` bytes.
int seek_stream(off64_t& pos, off64_t size, off64_t* offset, int whence) {
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos : size;
    off64_t to = base + *offset;
    if (to < 0) {
        errno = EINVAL;
        return -1;
    }
    pos = to;
    *offset = to;
    return 0;
}

int stream_seek(void* cookie, off64_t* offset, int whence) {
    auto* s = static_cast<MemoryStream*>(cookie);
    std::lock_guard<std::mutex> lock(*s->mutex);
    return seek_stream(s->pos, static_cast<off64_t>(s->bytes->size()), offset, whence);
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

// The mode of a custom stream for an fopen mode ("wx" creates exclusively,
// which the stream itself need not know).
const char* stream_mode(const char* mode) {
    bool update = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            return update ? "r+" : "r";
        case 'a':
            return update ? "a+" : "a";
        default:
            return update ? "w+" : "w";
    }
}

std::string normal(const std::string& name) {
    std::string out;
    size_t i = 0;
    while (name.compare(i, 2, "./") == 0) i += 2;
    for (; i < name.size(); ++i) {
        // "/./" first: taken after a doubled slash, its "." would stay, and
        // the name would not give itself again (a file written as "a//./b"
        // could not be read back by that name).
        if (name[i] == '/' && name.compare(i, 3, "/./") == 0) {
            ++i;
            continue;
        }
        if (name[i] == '/' && !out.empty() && out.back() == '/') continue;
        out += name[i];
    }
    return out;
}

// The file of a table of names (the memory and anonymous file systems) that
// has the name `name`, or null.
template <class Files>
typename Files::mapped_type find_entry(const Files& files, const std::string& name) {
    auto it = files.find(normal(name));
    return it == files.end() ? nullptr : it->second;
}

// A second name, or a new name, for a file of a table of names.
template <class Files>
bool rename_entry(Files& files, const std::string& from, const std::string& to) {
    auto it = files.find(normal(from));
    if (it == files.end()) {
        errno = ENOENT;
        return false;
    }
    auto file = it->second;
    files.erase(it);
    files[normal(to)] = file;
    return true;
}

template <class Files>
bool link_entry(Files& files, const std::string& from, const std::string& to) {
    auto it = files.find(normal(from));
    if (it == files.end() || files.count(normal(to))) {
        errno = it == files.end() ? ENOENT : EEXIST;
        return false;
    }
    files[normal(to)] = it->second;
    return true;
}

// The file of a table of names that opening `key` with an fopen mode gives:
// reading wants a file (ENOENT), "x" wants none (EEXIST), "w" gives the name
// a fresh file from `make`, and so does writing to a name that has none; the
// other names of an old file keep it. Null after a failure, with errno set
// (`make` sets its own).
template <class Files, class Make>
typename Files::mapped_type entry_to_open(Files& files, const std::string& key, const char* mode,
                                          Make make) {
    typename Files::mapped_type file = find_entry(files, key);
    if (mode[0] == 'r') {
        if (!file) errno = ENOENT;
        return file;
    }
    if (file && strchr(mode, 'x')) {
        errno = EEXIST;
        return nullptr;
    }
    if (!file || mode[0] == 'w') {
        file = make();
        if (file) files[key] = file;
    }
    return file;
}

template <class Files>
std::string entry_identity(Files& files, const char* kind, const std::string& name) {
    auto file = find_entry(files, name);
    if (!file) return "";
    char buf[48];
    snprintf(buf, sizeof buf, "%s:%p", kind, static_cast<const void*>(file.get()));
    return buf;
}

}  // namespace

std::shared_ptr<MemoryFileSystem::Data> MemoryFileSystem::find(const std::string& name) {
    return find_entry(files_, name);
}

FILE* MemoryFileSystem::open(const std::string& name, const char* mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string key = normal(name);
    std::shared_ptr<Data> d =
        entry_to_open(files_, key, mode, [] { return std::make_shared<Data>(); });
    if (!d) {
        if (mode[0] == 'r' && kind_locked(key) == FileKind::directory) errno = EISDIR;
        return nullptr;
    }
    return open_stream(d, &d->mutex, &d->bytes, stream_mode(mode));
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
    return rename_entry(files_, from, to);
}

bool MemoryFileSystem::link(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(mutex_);
    return link_entry(files_, from, to);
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
    return entry_identity(files_, "mem", name);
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
    if (goes_down(name)) return below(name).place->open(below(name).name, mode);
    if (mode[0] != 'r' || upper_->has(name)) return upper_->open(name, mode);
    if (removed_.count(name)) {
        errno = ENOENT;
        return nullptr;
    }
    return lower_->open(name, mode);
}

bool OverlayFileSystem::remove(const std::string& name) {
    if (goes_down(name)) return below(name).place->remove(below(name).name);
    if (lower_->kind(name) != FileKind::missing) removed_.insert(name);
    return upper_->remove(name);
}

bool OverlayFileSystem::rename(const std::string& from, const std::string& to) {
    // Between two names routed to one file system, that one renames; between
    // a routed name and another nothing can.
    if (same_place(from, to)) return below(from).place->rename(below(from).name, below(to).name);
    if (goes_down(from) || goes_down(to)) return false;
    removed_.insert(from);
    removed_.erase(to);
    return upper_->rename(from, to);
}

bool OverlayFileSystem::link(const std::string& from, const std::string& to) {
    if (same_place(from, to)) return below(from).place->link(below(from).name, below(to).name);
    if (goes_down(from) || goes_down(to)) return false;
    removed_.erase(to);
    return upper_->link(from, to);
}

FileKind OverlayFileSystem::kind(const std::string& name) {
    if (goes_down(name)) return below(name).place->kind(below(name).name);
    FileKind k = upper_->kind(name);
    if (k == FileKind::regular || removed_.count(name)) return k;
    FileKind under = lower_->kind(name);
    return under == FileKind::missing ? k : under;
}

std::vector<std::string> OverlayFileSystem::list(const std::string& dir) {
    std::set<std::string> out;
    for (std::string& n : lower_->list(dir)) out.insert(std::move(n));
    for (std::string& n : upper_->list(dir)) out.insert(std::move(n));
    return {out.begin(), out.end()};
}

std::string OverlayFileSystem::identity(const std::string& name) {
    if (goes_down(name)) return below(name).place->identity(below(name).name);
    std::string id = upper_->identity(name);
    if (!id.empty() || removed_.count(name)) return id;
    return lower_->identity(name);
}

FILE* OverlayFileSystem::scratch() {
    // Scratch files (the origin maps, as long as the program) live where the
    // files below do: on disk for a build, in memory for an editor.
    return lower_->scratch();
}

// --- names no other run takes ----------------------------------------------

std::string random_name_part(size_t n) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[64];
    if (n > sizeof bytes) n = sizeof bytes;
    size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(bytes + got, n - got, 0);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    if (got < n) {
        // No random source: the process, the time and a counter still make
        // the name unlikely, and exclusive creation makes it safe.
        static std::atomic<unsigned> counter{0};
        uint64_t x = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^
                     static_cast<uint64_t>(time(nullptr)) ^ (uint64_t{++counter} << 40);
        for (size_t i = got; i < n; ++i, x = x * 6364136223846793005ull + 1442695040888963407ull)
            bytes[i] = static_cast<unsigned char>(x >> 56);
    }
    std::string out(n, 'x');
    for (size_t i = 0; i < n; ++i) out[i] = kChars[bytes[i] % (sizeof kChars - 1)];
    return out;
}

// --- names removed when a signal ends the process ----------------------------
//
// Where a file cannot be kept without a name, its hidden name is listed here
// while it exists. SIGTERM, SIGINT and SIGHUP remove the listed names (unlink
// is safe in a signal handler; nothing else is done there) and then end the
// process as the signal would have.

namespace {

constexpr int kCleanupSlots = 256;
constexpr size_t kCleanupPath = 4096;

struct CleanupSlot {
    std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 listed
    char path[kCleanupPath];
};

CleanupSlot g_cleanup[kCleanupSlots];
std::once_flag g_cleanup_handlers;

extern "C" void remove_listed_and_die(int sig) {
    for (CleanupSlot& slot : g_cleanup)
        if (slot.state.load(std::memory_order_acquire) == 2) unlink(slot.path);
    signal(sig, SIG_DFL);
    raise(sig);
}

void install_cleanup_handlers() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        // A caller that handles the signal itself keeps its handler.
        if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
        struct sigaction sa {};
        sa.sa_handler = remove_listed_and_die;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

// Lists a path; the slot (or -1 when every slot is taken or the path is too
// long: the name is then only removed at the normal end).
int list_for_cleanup(const std::string& path) {
    if (path.size() >= kCleanupPath) return -1;
    std::call_once(g_cleanup_handlers, install_cleanup_handlers);
    for (int i = 0; i < kCleanupSlots; ++i) {
        int expected = 0;
        if (!g_cleanup[i].state.compare_exchange_strong(expected, 1)) continue;
        memcpy(g_cleanup[i].path, path.c_str(), path.size() + 1);
        g_cleanup[i].state.store(2, std::memory_order_release);
        return i;
    }
    return -1;
}

void unlist_for_cleanup(int slot) {
    if (slot < 0) return;
    g_cleanup[slot].state.store(1, std::memory_order_release);
    g_cleanup[slot].path[0] = '\0';
    g_cleanup[slot].state.store(0, std::memory_order_release);
}

// A hidden name in `dir` created exclusively; the descriptor, -1 on failure.
int create_hidden(const std::string& dir, std::string& path, mode_t mode = 0666) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = (dir.empty() ? std::string(".") : dir) + "/.tavo-" + random_name_part() + ".part";
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The permissions a file passes on to the one that replaces it: writing
// would clear the set-user and set-group bits.
mode_t passed_on(mode_t mode) {
    return mode & 01777;
}

int open_fresh(const std::string& path, LateRelease& late) {
    // Only a regular file of one name that this run could write is
    // replaced. It is held without being opened (opening a device can act
    // on it, and closing a file opened for writing tells whoever watches it
    // that it was written), so that it can be freed late.
    int old = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (old < 0) return -1;
    struct stat now;
    bool fits = fstat(old, &now) == 0 && S_ISREG(now.st_mode) && now.st_nlink == 1 &&
                faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 &&
                llistxattr(path.c_str(), nullptr, 0) <= 0;
    std::string hidden;
    int fd = fits ? create_hidden(directory_of(path), hidden, 0600) : -1;
    if (fd < 0) {
        ::close(old);
        return -1;
    }
    int slot = list_for_cleanup(hidden);
    struct stat made;
    bool ok = fstat(fd, &made) == 0;
    if (ok && (made.st_uid != now.st_uid || made.st_gid != now.st_gid))
        ok = fchown(fd, now.st_uid, now.st_gid) == 0;
    ok = ok && fchmod(fd, passed_on(now.st_mode)) == 0 &&
         std::rename(hidden.c_str(), path.c_str()) == 0;
    if (!ok) unlink(hidden.c_str());
    unlist_for_cleanup(slot);
    if (!ok) {
        ::close(fd);
        ::close(old);
        return -1;
    }
    late.close(old, now.st_size);
    return fd;
}

// Puts the file named `hidden` at `path` in one step. An old file there is
// swapped out rather than renamed over: ext4 flushes a file renamed over
// another (so that a crash cannot leave an empty one), and the build would
// wait for the writing of all its bytes. The old file then loses its name at
// once and is freed late. False (errno set, `hidden` as it was) on failure.
bool swap_into_place(const std::string& hidden, const std::string& path, LateRelease& late) {
    if (renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0)
        return std::rename(hidden.c_str(), path.c_str()) == 0;  // no old file, or no swapping
    // The old file is held past its name, so that it is freed late.
    int old = ::open(hidden.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (unlink(hidden.c_str()) == 0) {
        struct stat st;
        late.close(old, old >= 0 && fstat(old, &st) == 0 ? st.st_size : 0);
        return true;
    }
    // Only a directory has no name to take away: one took the place
    // meanwhile (a rename would have failed on it), and it goes back.
    int err = errno;
    if (old >= 0) ::close(old);
    renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
    errno = err;
    return false;
}

}  // namespace

// --- anonymous files ----------------------------------------------------------

struct AnonymousFileSystem::Anchor {
    int fd = -1;
    std::string path;  // a hidden name, only where the file system needs one
    int slot = -1;
    ~Anchor() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) unlink(path.c_str());
        unlist_for_cleanup(slot);
    }
};

namespace {

using Anchor = AnonymousFileSystem::Anchor;

// A new file in `dir` without a name; where the file system cannot hold
// one, a hidden name listed for removal.
std::shared_ptr<Anchor> new_anchor(const std::string& dir) {
    auto a = std::make_shared<Anchor>();
    std::string where = dir.empty() ? "." : dir;
    a->fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (a->fd >= 0) return a;
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS ||
        errno == ENOSPC || errno == EDQUOT)
        return nullptr;
    a->fd = create_hidden(dir, a->path);
    if (a->fd < 0) {
        a->path.clear();
        return nullptr;
    }
    a->slot = list_for_cleanup(a->path);
    return a;
}

// A stream over an anchor with a position of its own.
struct AnchorStream {
    std::shared_ptr<Anchor> anchor;
    off64_t pos = 0;
    bool append = false;  // each write goes to the end, as "a" has it
};

ssize_t anchor_read(void* cookie, char* buf, size_t size) {
    auto* s = static_cast<AnchorStream*>(cookie);
    ssize_t n = pread64(s->anchor->fd, buf, size, s->pos);
    if (n > 0) s->pos += n;
    return n;
}

ssize_t anchor_write(void* cookie, const char* buf, size_t size) {
    auto* s = static_cast<AnchorStream*>(cookie);
    if (s->append) {
        struct stat st;
        if (fstat(s->anchor->fd, &st) != 0) return -1;
        s->pos = st.st_size;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite64(s->anchor->fd, buf + done, size - done, s->pos);
        if (n <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(n);
        s->pos += n;
    }
    return static_cast<ssize_t>(done);
}

int anchor_seek(void* cookie, off64_t* offset, int whence) {
    auto* s = static_cast<AnchorStream*>(cookie);
    struct stat st;
    if (fstat(s->anchor->fd, &st) != 0) return -1;
    return seek_stream(s->pos, st.st_size, offset, whence);
}

int anchor_close(void* cookie) {
    delete static_cast<AnchorStream*>(cookie);
    return 0;
}

FILE* open_anchor(std::shared_ptr<Anchor> anchor, const char* mode) {
    auto* s = new AnchorStream{std::move(anchor)};
    s->append = mode[0] == 'a';
    cookie_io_functions_t io{anchor_read, anchor_write, anchor_seek, anchor_close};
    FILE* f = fopencookie(s, stream_mode(mode), io);
    if (!f) delete s;
    return f;
}

}  // namespace

AnonymousFileSystem::AnonymousFileSystem(std::string dir)
    : dir_(std::move(dir)), late_(std::make_shared<LateRelease>()) {}
AnonymousFileSystem::~AnonymousFileSystem() = default;

std::shared_ptr<AnonymousFileSystem::Anchor> AnonymousFileSystem::find(const std::string& name) {
    return find_entry(files_, name);
}

FILE* AnonymousFileSystem::open(const std::string& name, const char* mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<Anchor> a =
        entry_to_open(files_, normal(name), mode, [this] { return new_anchor(dir_); });
    return a ? open_anchor(a, mode) : nullptr;
}

bool AnonymousFileSystem::remove(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.erase(normal(name)) != 0;
}

bool AnonymousFileSystem::rename(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(mutex_);
    return rename_entry(files_, from, to);
}

bool AnonymousFileSystem::link(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(mutex_);
    return link_entry(files_, from, to);
}

FileKind AnonymousFileSystem::kind(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return find(name) ? FileKind::regular : FileKind::missing;
}

std::vector<std::string> AnonymousFileSystem::list(const std::string&) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [key, anchor] : files_) out.push_back(key);
    return out;
}

std::string AnonymousFileSystem::identity(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entry_identity(files_, "anon", name);
}

FILE* AnonymousFileSystem::scratch() {
    std::shared_ptr<Anchor> a = new_anchor(dir_);
    return a ? open_anchor(a, "w+") : tmpfile();
}

bool AnonymousFileSystem::publish(const std::string& name, const std::string& path) {
    std::shared_ptr<Anchor> a;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        a = find(name);
    }
    if (!a) {
        errno = ENOENT;
        return false;
    }
    struct stat old;
    if (lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        fchmod(a->fd, passed_on(old.st_mode));  // the permissions stay; at worst as created
    if (!a->path.empty()) {
        // A file with a hidden name of its own: put into place.
        if (!swap_into_place(a->path, path, *late_)) return false;
        a->path.clear();
        unlist_for_cleanup(a->slot);
        a->slot = -1;
        return true;
    }
    // A file without a name gets a hidden one beside its place (exclusively,
    // so no other file is taken), which is then put in the place: the old
    // file is replaced in one step, never seen half written.
    std::string dir = directory_of(path);
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", a->fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string hidden = dir + "/.tavo-" + random_name_part() + ".part";
        int slot = list_for_cleanup(hidden);
        bool linked =
            linkat(AT_FDCWD, proc, AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST && linkat(a->fd, "", AT_FDCWD, hidden.c_str(), AT_EMPTY_PATH) == 0);
        if (!linked) {
            int err = errno;
            unlist_for_cleanup(slot);
            if (err == EEXIST) continue;
            errno = err;
            return false;
        }
        bool placed = swap_into_place(hidden, path, *late_);
        int err = errno;
        if (!placed) unlink(hidden.c_str());
        unlist_for_cleanup(slot);
        errno = err;
        return placed;
    }
    errno = EEXIST;
    return false;
}

bool AnonymousFileSystem::copy_to(const std::string& name, FILE* to) {
    std::shared_ptr<Anchor> a;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        a = find(name);
    }
    if (!a) {
        errno = ENOENT;
        return false;
    }
    char buf[65536];
    off64_t pos = 0;
    while (true) {
        ssize_t n = pread64(a->fd, buf, sizeof buf, pos);
        if (n < 0) return false;
        if (n == 0) break;
        if (fwrite(buf, 1, static_cast<size_t>(n), to) != static_cast<size_t>(n)) return false;
        pos += n;
    }
    return fflush(to) == 0;
}

// --- the outputs of one build ------------------------------------------------

namespace {

// The path as one spelling: the directory resolved, the last name as given.
std::string one_spelling(const std::string& path) {
    char* dir = realpath(directory_of(path).c_str(), nullptr);
    if (!dir) return path;
    size_t slash = path.rfind('/');
    std::string out =
        std::string(dir) + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
    free(dir);
    return out;
}

std::string disk_identity(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

std::shared_ptr<FileSystem> OutputSet::holder(const std::string& path) {
    // Every call claims an output, so that two outputs of one name are seen
    // when they land.
    std::string dir = path == "-" ? "/tmp" : directory_of(path);
    if (path == "-") {
        const char* tmp = getenv("TMPDIR");
        if (tmp && *tmp) dir = tmp;
    }
    std::shared_ptr<AnonymousFileSystem>& h = by_dir_[dir];
    if (!h) h = std::make_shared<AnonymousFileSystem>(dir);
    outputs_.push_back({path, h});
    return h;
}

bool OutputSet::write(const std::string& path, std::string_view bytes) {
    std::shared_ptr<FileSystem> h = holder(path);
    FILE* f = h->open(path, "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fflush(f) == 0 && ok;
    int err = errno;
    fclose(f);
    errno = err;
    return ok;
}

void OutputSet::drop(const std::string& path) {
    for (size_t i = 0; i < outputs_.size(); ++i) {
        if (outputs_[i].path != path) continue;
        std::shared_ptr<AnonymousFileSystem> h = outputs_[i].holder;
        outputs_.erase(outputs_.begin() + static_cast<long>(i));
        // The content goes with the last claim of its name.
        for (const Output& o : outputs_)
            if (o.path == path) return;
        h->remove(path);
        return;
    }
}

bool OutputSet::land(const std::vector<std::string>& inputs, Problem& problem) {
    auto refuse = [&](const std::string& path, std::string text) {
        problem = {path, std::move(text)};
        return false;
    };
    std::set<std::string> input_ids;
    for (const std::string& in : inputs) {
        std::string id = disk_identity(in);
        if (!id.empty()) input_ids.insert(id);
    }
    // Everything is looked at before anything is written.
    std::vector<bool> through(outputs_.size(), false);
    std::map<std::string, std::string> seen;  // spelling or identity -> output
    for (size_t i = 0; i < outputs_.size(); ++i) {
        const Output& o = outputs_[i];
        if (o.holder->kind(o.path) != FileKind::regular)
            return refuse(o.path, "cannot write the output: it was never written");
        if (o.path == "-") {
            through[i] = true;
            continue;
        }
        struct stat st;
        bool exists = stat(o.path.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode))
            return refuse(o.path, "cannot write the output: it is a directory");
        through[i] = exists && !S_ISREG(st.st_mode);
        std::string id = exists ? disk_identity(o.path) : "";
        if (!through[i] && !id.empty() && input_ids.count(id))
            return refuse(o.path, "refusing to overwrite an input of the build");
        if (through[i]) continue;  // two outputs may well both go to /dev/null
        for (const std::string& key : {one_spelling(o.path), id}) {
            if (key.empty()) continue;
            auto [it, fresh] = seen.emplace(key, o.path);
            if (!fresh) return refuse(o.path, "two outputs of the build are this one file");
        }
    }
    // Devices, FIFOs and standard output first (they can fail, a rename
    // hardly can), then the renames.
    for (size_t i = 0; i < outputs_.size(); ++i) {
        if (!through[i]) continue;
        const Output& o = outputs_[i];
        bool ok;
        if (o.path == "-") {
            ok = o.holder->copy_to(o.path, stdout);
        } else {
            FILE* f = fopen(o.path.c_str(), "wb");
            ok = f && o.holder->copy_to(o.path, f);
            int err = errno;
            if (f && fclose(f) != 0 && ok) {
                ok = false;
                err = errno;
            }
            errno = err;
        }
        if (!ok) return refuse(o.path, std::string("cannot write the output: ") + strerror(errno));
    }
    for (size_t i = 0; i < outputs_.size(); ++i) {
        if (through[i]) continue;
        const Output& o = outputs_[i];
        if (!o.holder->publish(o.path, o.path))
            return refuse(o.path, std::string("cannot write the output: ") + strerror(errno));
    }
    outputs_.clear();
    return true;
}

bool finish_standard_output(const char* program) {
    errno = 0;
    bool ok = fflush(stdout) == 0 && !ferror(stdout);
    int err = errno;
    if (fclose(stdout) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        fprintf(stderr, "%s: write error on standard output: %s\n", program,
                err != 0 ? strerror(err) : "a write failed");
    return ok;
}

}  // namespace tavoc
