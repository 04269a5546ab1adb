// The layout of one fuzz input, shared by the fuzz target and the test that
// replays the committed regression inputs.
//
// An input is cut at its first three SOH bytes (0x01) into up to four files:
// the main source prog.hll, the include file inc.hll, the registry export
// with the controller options and the macro library hll/system.lib. An input
// without a separator is a plain source, so every .hll file can seed the
// fuzzer unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tavoc::fuzz {

inline constexpr char kSeparator = '\x01';

struct FuzzFiles {
    std::string source;
    std::string include;
    std::string options;
    std::string library;
    bool has_include = false;
    bool has_options = false;
    bool has_library = false;
};

inline FuzzFiles split_fuzz_input(const uint8_t* data, size_t size) {
    FuzzFiles f;
    std::string* parts[] = {&f.source, &f.include, &f.options, &f.library};
    bool* present[] = {nullptr, &f.has_include, &f.has_options, &f.has_library};
    int part = 0;
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == kSeparator && part < 3) {
            ++part;
            *present[part] = true;
            continue;
        }
        parts[part]->push_back(c);
    }
    return f;
}

// Writes the files of an input below dir (the working directory of the run;
// the options go where XDG_CONFIG_HOME=dir/config makes the compiler look).
inline void write_fuzz_files(const std::filesystem::path& dir, const FuzzFiles& f) {
    auto put = [&](const std::filesystem::path& rel, const std::string& text) {
        std::filesystem::path p = dir / rel;
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        std::ofstream out(p, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    };
    put("prog.hll", f.source);
    if (f.has_include) put("inc.hll", f.include);
    if (f.has_options) put("config/orvik/registry.reg", f.options);
    if (f.has_library) put("hll/system.lib", f.library);
}

// The markers after a run: an ERR or WRN marker is only ever created together
// with the OK marker (the stops without OK create none at all).
inline bool markers_sane(const std::filesystem::path& dir) {
    bool err = std::filesystem::exists(dir / "TAVOCERR.TMP");
    bool wrn = std::filesystem::exists(dir / "TAVOCWRN.TMP");
    bool ok = std::filesystem::exists(dir / "TAVOCOK.TMP");
    return ok || (!err && !wrn);
}

}  // namespace tavoc::fuzz
