// Reading, verifying and printing a download file (.LOD): the 50-byte
// header and the instruction records behind it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tavodump {

struct LodRecord {
    int address = 0;    // record index, the initial record is 0
    size_t offset = 0;  // byte offset of the opcode in the file
    int opcode = 0;
    std::vector<uint16_t> words;
};

struct LodFile {
    uint8_t signature[8] = {};
    uint16_t version_major = 0;
    uint16_t version_minor = 0;
    uint32_t record_count = 0;  // as stored in the header, verified
    uint32_t checksum = 0;      // as stored in the header, verified
    int program_size = 0;       // words: count + 2 per record
    std::vector<LodRecord> records;
};

// Parses `bytes` and checks the signature, the version, the fill bytes, that
// every record lies inside the file, and the header's record count and
// checksum against the records. On failure returns false and sets `error`.
bool parse_lod(const std::string& bytes, LodFile& out, std::string& error);

std::string format_text(const LodFile& lod);
std::string format_json(const LodFile& lod);

// The command line: tavodump [--json] FILE. Returns the exit status: 0, 1 for
// an unreadable or bad file, 2 for a usage error.
int run_tavodump(int argc, const char* const* argv, FILE* out, FILE* err);

}  // namespace tavodump
