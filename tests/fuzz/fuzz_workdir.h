// The working directory of a fuzz target that runs the compiler on files:
// a fresh temporary directory, made the current one for the whole process
// and removed with everything in it when the process exits.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tavoc::fuzz {

inline std::filesystem::path& fuzz_workdir() {
    static std::filesystem::path dir;
    return dir;
}

inline void remove_fuzz_workdir() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    if (!fuzz_workdir().empty()) std::filesystem::remove_all(fuzz_workdir(), ec);
}

// Makes <temp>/<prefix>-XXXXXX and enters it: its path, or an empty path when
// it cannot be made.
inline std::filesystem::path enter_fuzz_workdir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return {};
    fuzz_workdir() = tmpl;
    std::filesystem::current_path(fuzz_workdir());
    atexit(remove_fuzz_workdir);
    return fuzz_workdir();
}

}  // namespace tavoc::fuzz
