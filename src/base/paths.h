// File names as text: normalising, joining and taking them apart, without
// asking the file system (except for the working directory).
#pragma once

#include <string>
#include <string_view>

namespace tavoc {

// "/a/b/../c/./d" to "/a/c/d", "a/./b/" to "a/b", "" to "."; a relative
// name keeps the ".." that lead out of it ("../x" stays "../x").
std::string normalize_path(std::string_view path);
// The directory part: "/w/a.hll" gives "/w", "a.hll" gives ".", "/a" gives "/".
std::string parent_dir(std::string_view path);
// `name` taken relative to directory `dir` unless it is absolute, normalised.
std::string join_path(std::string_view dir, std::string_view name);
// The process's working directory ("." when it cannot be told).
std::string current_dir();
// `name` made absolute against the working directory, normalised.
std::string absolute_path(std::string_view name);

}  // namespace tavoc
