/*
 * Rewrites file names purely as text, so ".." is folded without following symbolic links.
 * join_path and absolute_path build on normalize_path, which splits at slashes and keeps a stack
 * of parts. Only current_dir asks the system; when it falls back to ".", absolute_path returns a
 * relative name.
 */
#include "base/paths.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tavoc {

std::string normalize_path(std::string_view path) {
    bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = path.substr(i, j - i);
        if (part == "..") {
            // A ".." cancels a real part before it: "a/../../b" pops "a", keeps the second ".."
            // and gives "../b". For "/a/../../b" the second is dropped, giving "/b".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    size_t size = absolute ? 1 : 0;
    for (std::string_view part : parts) size += part.size() + 1;
    std::string out;
    out.reserve(size);
    if (absolute) out.push_back('/');
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out.push_back('/');
        out.append(parts[k]);
    }
    if (out.empty()) out.push_back('.');
    return out;
}

std::string parent_dir(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string join_path(std::string_view dir, std::string_view name) {
    if (!name.empty() && name[0] == '/') return normalize_path(name);
    std::string joined;
    joined.reserve(dir.size() + name.size() + 2);
    // Without the ".", an empty directory would turn "x" into the absolute "/x".
    joined.append(dir.empty() ? std::string_view(".") : dir);
    joined.push_back('/');
    joined.append(name);
    return normalize_path(joined);
}

std::string current_dir() {
    std::string buf(4096, '\0');
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        // Only a buffer that is too short is retried, doubling from 4096 bytes to at most 2 MiB.
        if (errno != ERANGE || buf.size() > (1u << 20)) return ".";
        buf.resize(buf.size() * 2);
    }
    buf.resize(buf.find('\0'));
    return buf;
}

std::string absolute_path(std::string_view name) {
    if (!name.empty() && name[0] == '/') return normalize_path(name);
    return join_path(current_dir(), name);
}

}  // namespace tavoc
