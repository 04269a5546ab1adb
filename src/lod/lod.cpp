/*
 * Packs and unpacks the little-endian numbers of a download file, lays down a fresh header, and
 * parses a whole file into header and records. read_lod copies the header fields first, tests them
 * if a consistent file is asked for, then walks the records by their own word counts while it sums
 * a checksum. The header's count and checksum can be compared only after that walk. A failure
 * returns at once, so the caller keeps what was parsed up to there.
 */
#include "lod/lod.h"

#include <cstring>

#include "base/text_format.h"

namespace tavoc::lod {

// Works byte by byte, so neither the host's byte order nor the alignment of p matters: 0x1234 is
// stored as 34 12.
void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t get_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t get_u32(const uint8_t* p) {
    // The high half is widened before the shift; a uint16_t would be promoted to int, and a value
    // from 0x8000 up would overflow it when shifted by 16.
    return static_cast<uint32_t>(get_u16(p)) | static_cast<uint32_t>(get_u16(p + 2)) << 16;
}

// Takes the array by reference, so a buffer of another size does not compile. The six fields cover
// all 50 bytes: 8 + 4 + 4 + 2 + 2 + 30.
void fill_header(uint8_t (&header)[kHeaderSize], uint16_t version_major, uint16_t version_minor) {
    memcpy(header + kSignatureOffset, kSignature, kSignatureSize);
    put_u32(header + kRecordCountOffset, 0);
    put_u32(header + kChecksumOffset, 0);
    put_u16(header + kVersionMajorOffset, version_major);
    put_u16(header + kVersionMinorOffset, version_minor);
    for (size_t k = 0; k < kFillSize; ++k) header[kFillOffset + k] = fill_byte(k);
}

bool read_lod(std::string_view bytes, File& out, std::string& error, Check check) {
    // Starts from an empty File because checksum and program_size are added up below; a reused one
    // would carry its old sums along.
    out = File{};
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < kHeaderSize) {
        error = printf_string("file is %zu bytes long, shorter than the %zu-byte header",
                              bytes.size(), kHeaderSize);
        return false;
    }
    Header& h = out.header;
    // The fields are copied before they are tested, so out.header is filled even when a test below
    // fails.
    memcpy(h.signature, b + kSignatureOffset, kSignatureSize);
    h.record_count = get_u32(b + kRecordCountOffset);
    h.checksum = get_u32(b + kChecksumOffset);
    h.version_major = get_u16(b + kVersionMajorOffset);
    h.version_minor = get_u16(b + kVersionMinorOffset);
    memcpy(h.fill, b + kFillOffset, kFillSize);
    const bool strict = check == Check::consistent;
    if (strict) {
        if (memcmp(h.signature, kSignature, kSignatureSize) != 0) {
            error = "bad signature " + hex_bytes(h.signature, kSignatureSize) + " (expected " +
                    hex_bytes(kSignature, kSignatureSize) + ")";
            return false;
        }
        if (h.version_major != kVersionMajor || h.version_minor != kVersionMinor) {
            error = printf_string("unsupported version %u.%u (expected %u.%u)", h.version_major,
                                  h.version_minor, kVersionMajor, kVersionMinor);
            return false;
        }
        for (size_t k = 0; k < kFillSize; ++k) {
            if (h.fill[k] != fill_byte(k)) {
                error = printf_string("bad header fill byte at offset %zu: %02X (expected %02X)",
                                      kFillOffset + k, h.fill[k], fill_byte(k));
                return false;
            }
        }
    }

    size_t at = kHeaderSize;
    // Nothing marks the last record: the walk ends when `at` lands exactly on the end of the file.
    // Both tests in the loop keep it from stepping past that.
    while (at < bytes.size()) {
        Record r;
        r.address = static_cast<int>(out.records.size());
        r.offset = at;
        // As `at` is below the size, exactly one byte is left here, the opcode.
        if (bytes.size() - at < kRecordHeadSize) {
            error = printf_string("record $%04X at offset %zu is cut off after its opcode",
                                  static_cast<unsigned>(r.address), at);
            return false;
        }
        r.opcode = b[at];
        const size_t count = b[at + 1];
        const size_t left = bytes.size() - at - kRecordHeadSize;
        // `left` cannot wrap, since the head is known to fit. With 3 words and 5 bytes left, 6 > 5
        // fails.
        if (2 * count > left) {
            error = printf_string(
                "record $%04X at offset %zu runs past the end of the file: %zu words need %zu "
                "bytes, %zu left",
                static_cast<unsigned>(r.address), at, count, 2 * count, left);
            return false;
        }
        // The opcode and the words enter the sum but the count byte does not: opcode 35 with the
        // one word 2 adds 37.
        out.checksum += static_cast<uint32_t>(r.opcode);
        r.words.reserve(count);
        for (size_t k = 0; k < count; ++k) {
            const uint16_t w = get_u16(b + at + kRecordHeadSize + 2 * k);
            r.words.push_back(w);
            out.checksum += w;
        }
        // Counted in words, not file bytes: a record of 3 words adds 5 here, while `at` moves on
        // by 2 + 2 * 3 = 8.
        out.program_size += static_cast<int>(count) + 2;
        at += kRecordHeadSize + 2 * count;
        out.records.push_back(std::move(r));
    }
    if (!strict) return true;

    const auto count = static_cast<uint32_t>(out.records.size());
    // Must come before records[0] is read; a file that is just a header gets this far.
    if (count == 0) {
        error = "no records: the initial record is missing";
        return false;
    }
    const Record& first = out.records[0];
    if (first.opcode != kStartOpcode || first.words.size() != 1) {
        error = printf_string(
            "the first record has opcode %d and %zu words; the initial record has opcode %d and "
            "one word",
            first.opcode, first.words.size(), kStartOpcode);
        return false;
    }
    // Tested ahead of the two comparisons below, which would otherwise report a plain mismatch for
    // a file whose header was never completed.
    if (h.record_count == 0 && h.checksum == 0) {
        error = printf_string(
            "header record count and checksum are 0 for %u records: the compiler run that "
            "wrote the file did not finish",
            count);
        return false;
    }
    if (h.record_count != count) {
        error = printf_string("header record count %u does not match the %u records in the file",
                              h.record_count, count);
        return false;
    }
    if (h.checksum != out.checksum) {
        error = printf_string("header checksum %08Xh does not match the records' checksum %08Xh",
                              h.checksum, out.checksum);
        return false;
    }
    return true;
}

bool same_records(const File& a, const File& b) {
    if (a.records.size() != b.records.size()) return false;
    // Equal sizes make b.records[i] valid. Address and offset are left out, as for parsed files
    // they follow from the order and lengths of the records.
    for (size_t i = 0; i < a.records.size(); ++i)
        if (a.records[i].opcode != b.records[i].opcode || a.records[i].words != b.records[i].words)
            return false;
    return true;
}

}  // namespace tavoc::lod
