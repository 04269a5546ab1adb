/*
 * Builds the candidate paths in order of preference, then probes them one by one, so the order of
 * the pushes decides which file wins.
 */
#include "prep/include_path.h"

namespace tavoc {

std::string find_include_file(FileSystem& fs, const std::string& from, const std::string& name,
                              bool beside_including, const std::vector<std::string>& dirs) {
    std::vector<std::string> candidates;
    bool absolute = !name.empty() && name[0] == '/';
    if (beside_including && !absolute) {
        size_t slash = from.rfind('/');
        // The slash is kept: "lib/a.x" including "b.x" gives "lib/b.x".
        if (slash != std::string::npos) candidates.push_back(from.substr(0, slash + 1) + name);
    }
    candidates.push_back(name);
    if (!absolute)
        for (const std::string& dir : dirs)
            candidates.push_back(dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name);
    for (const std::string& c : candidates) {
        std::string path = fs.resolve_case(c);
        // A directory also ends the search, and the #include stage then refuses it.
        if (fs.kind(path) != FileKind::missing) return path;
    }
    return fs.resolve_case(name);
}

}  // namespace tavoc
