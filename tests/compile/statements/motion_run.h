// Compiles a small source without a PLC program and returns what the motion
// tests look at: the records after the initial one, the diagnostics of the
// log in order, and the listing.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/workdir.h"

namespace tavoc::test {

struct MotionRun {
    std::vector<Record> records;     // the statements' records
    std::vector<std::string> diags;  // "ERROR: text" / "WARNING: text", PLC check excluded
    std::string listing;
    std::string log;
};

inline MotionRun compile_source(const std::string& source) {
    WorkDir dir;
    dir.write("prog.hll", source);
    dir.compile("prog");
    MotionRun run;
    run.records = parse_records(dir.read("prog.LOD"));
    if (!run.records.empty()) run.records.erase(run.records.begin());
    run.listing = dir.listing("prog.LST");
    run.log = dir.read("WINDOWS.TXT");
    std::istringstream lines(run.log);
    std::string line;
    while (std::getline(lines, line)) {
        for (const char* tag : {" ***ERROR: ", " ***WARNING: "}) {
            std::string t(tag);
            if (line.rfind(t, 0) != 0) continue;
            std::string text = line.substr(t.size());
            if (text == "PLC program missing") continue;
            if (!text.empty() && text.back() == '.') text.pop_back();
            run.diags.push_back(t.substr(4) + text);
        }
    }
    return run;
}

// Word k (from 1) and the signed 32-bit pair at words k, k + 1.
inline int word(const Record& r, int k) {
    return r.words.at(static_cast<size_t>(k - 1));
}
inline int32_t pair(const Record& r, int k) {
    return static_cast<int32_t>(static_cast<uint32_t>(word(r, k)) |
                                static_cast<uint32_t>(word(r, k + 1)) << 16);
}

// Words a 32-bit value becomes, low first.
inline std::vector<uint16_t> split(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<uint16_t>(u & 0xFFFF), static_cast<uint16_t>(u >> 16)};
}

}  // namespace tavoc::test
