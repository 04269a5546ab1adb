// The download format in one place: the 50-byte header's layout
// as named constants, the instruction record's shape, and the one reader
// that parses a whole file into header and records. The writer
// (core/output.cpp) fills the header from these constants; the dump, the
// report and the tests read files through `read_lod`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavoc::lod {

// Header: all numbers little-endian.
inline constexpr size_t kHeaderSize = 50;
inline constexpr size_t kSignatureOffset = 0;
inline constexpr size_t kSignatureSize = 8;
inline constexpr uint8_t kSignature[kSignatureSize] = {0x11, 0x22, 0x33, 0x44,
                                                       0x55, 0x66, 0x12, 0x34};
inline constexpr size_t kRecordCountOffset = 8;    // unsigned 32-bit
inline constexpr size_t kChecksumOffset = 12;      // 32-bit
inline constexpr size_t kVersionMajorOffset = 16;  // 16-bit
inline constexpr size_t kVersionMinorOffset = 18;  // 16-bit
inline constexpr size_t kFillOffset = 20;          // the bytes 1, 2, ... 30
inline constexpr size_t kFillSize = 30;
inline constexpr uint16_t kVersionMajor = 5;
inline constexpr uint16_t kVersionMinor = 0;
// The fill byte at offset kFillOffset + k.
constexpr uint8_t fill_byte(size_t k) {
    return static_cast<uint8_t>(k + 1);
}

// Record: opcode byte, word count byte, the words (16-bit, little-endian).
inline constexpr size_t kRecordHeadSize = 2;
// The first record of every file: opcode 35, one word (the PLC address).
inline constexpr int kStartOpcode = 35;

void put_u16(uint8_t* p, uint16_t v);
void put_u32(uint8_t* p, uint32_t v);
uint16_t get_u16(const uint8_t* p);
uint32_t get_u32(const uint8_t* p);

// The header as a compilation first writes it: count and checksum 0.
void fill_header(uint8_t (&header)[kHeaderSize], uint16_t version_major = kVersionMajor,
                 uint16_t version_minor = kVersionMinor);

struct Header {
    uint8_t signature[kSignatureSize] = {};
    uint32_t record_count = 0;
    uint32_t checksum = 0;
    uint16_t version_major = 0;
    uint16_t version_minor = 0;
    uint8_t fill[kFillSize] = {};
};

struct Record {
    int address = 0;    // record index; the initial record is 0
    size_t offset = 0;  // byte offset of its opcode in the file
    int opcode = 0;
    std::vector<uint16_t> words;
};

struct File {
    Header header;
    std::vector<Record> records;
    uint32_t checksum = 0;  // of the records: opcodes plus words, wrapping
    int program_size = 0;   // words: count + 2 per record
};

enum class Check {
    // The shape only: a whole header, and records that lie inside the file.
    structure,
    // Besides: the signature, the version, the fill bytes, the initial record,
    // and the header's record count and checksum against the records (a file
    // whose header still holds 0 and 0 is one a stopped run left).
    consistent,
};

// Parses `bytes` into `out`; never reads past their end. False with `error`
// saying what is wrong (and `out` holding what was read up to there).
bool read_lod(std::string_view bytes, File& out, std::string& error,
              Check check = Check::consistent);

// The record words as one vector per record, for comparisons.
bool same_records(const File& a, const File& b);

}  // namespace tavoc::lod
