/*
 * Writes output text into hidden part files and renames them to their real names in one later
 * pass. The write and adopt methods queue name pairs in pending_, place renames from the front of
 * that queue, and the destructor deletes the part file of whatever is still queued. So place has
 * to be called after the last write; a set destroyed before that puts nothing in place.
 */
#include "outputs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavo {

std::string part_name(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + leaf + ".part";
}

bool make_directories(const std::string& path, std::string& error) {
    // Each prefix that ends before a '/' (and the whole path) in turn.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        // For "/a/b" the prefixes are "/a" and "/a/b": the search starts at 1, so the root slash
        // yields no empty prefix.
        std::string prefix = path.substr(0, end);
        struct stat st;
        if (!prefix.empty() && stat(prefix.c_str(), &st) != 0) {
            // EEXIST counts as success because another process may create the directory between
            // stat and mkdir.
            if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
                error = prefix + ": cannot create the directory: " + strerror(errno);
                return false;
            }
        } else if (!prefix.empty() && !S_ISDIR(st.st_mode)) {
            error = prefix + ": not a directory";
            return false;
        }
        if (end == std::string::npos) return true;
    }
}

OutputSet::~OutputSet() {
    for (const tavoc::PendingOutput& o : pending_) std::remove(o.part.c_str());
}

void OutputSet::adopt(const tavoc::PendingOutput& output) {
    pending_.push_back(output);
}

bool OutputSet::write(const std::string& path, const std::string& text, std::string& error) {
    if (path == "-") {
        if (fwrite(text.data(), 1, text.size(), stdout) == text.size() && fflush(stdout) == 0)
            return true;
        error = strerror(errno);
        return false;
    }
    tavoc::PendingOutput o{part_name(path), path};
    FILE* f = fopen(o.part.c_str(), "wb");
    if (!f) {
        error = strerror(errno);
        return false;
    }
    // Queued before the first byte is written, so that the destructor also removes a part file
    // whose write failed.
    pending_.push_back(o);
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    int saved = errno;
    // Buffered bytes may reach the disk only in fclose, so its result counts too; an earlier
    // fwrite error keeps its own errno.
    if (fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) error = strerror(saved);
    return ok;
}

bool OutputSet::place(std::string& error) {
    while (!pending_.empty()) {
        const tavoc::PendingOutput& o = pending_.front();
        if (rename(o.part.c_str(), o.name.c_str()) != 0) {
            error = o.name + ": " + strerror(errno);
            return false;  // the destructor removes the rest
        }
        pending_.erase(pending_.begin());
    }
    return true;
}

}  // namespace tavo
