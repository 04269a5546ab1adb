/*
 * Keeps a map beside a text file: one fixed-size record per line, telling where that line came
 * from. The writer adds a record at each line end and the reader takes one at each line start, so
 * both files must be read in step from their beginnings. After the last write, finish supplies the
 * record of a last line without a line end.
 */
#include "driver/origins.h"

#include <cstring>

#include "driver/textio.h"

namespace tavoc {

namespace {

constexpr size_t kRecordSize = 16;

void encode(const Origin& o, unsigned char* b) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(o.file >> (8 * i));
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(o.line >> (8 * i));
    for (int i = 0; i < 8; ++i) b[8 + i] = static_cast<unsigned char>(o.offset >> (8 * i));
}

Origin decode(const unsigned char* b) {
    Origin o;
    for (int i = 0; i < 4; ++i) o.file |= static_cast<uint32_t>(b[i]) << (8 * i);
    for (int i = 0; i < 4; ++i) o.line |= static_cast<uint32_t>(b[4 + i]) << (8 * i);
    for (int i = 0; i < 8; ++i) o.offset |= static_cast<uint64_t>(b[8 + i]) << (8 * i);
    return o;
}

}  // namespace

Origin read_origin(FILE* map) {
    unsigned char rec[kRecordSize];
    if (map && fread(rec, 1, kRecordSize, map) == kRecordSize) return decode(rec);
    return Origin{};
}

// Indexes count from 1, which leaves 0 for an unknown file.
uint32_t origin_file_index(CompileContext& ctx, const std::string& name) {
    for (size_t i = 0; i < ctx.origin_files.size(); ++i)
        if (ctx.origin_files[i] == name) return static_cast<uint32_t>(i + 1);
    ctx.origin_files.push_back(name);
    return static_cast<uint32_t>(ctx.origin_files.size());
}

bool OriginReader::read(char* buf, int size, int* length) {
    int n = 0;
    bool ok = read_line(text_, buf, size, &n);
    if (length) *length = n;
    if (!ok) return false;
    // A line read in several pieces takes its record with the first; later pieces keep that
    // origin.
    if (at_line_start_) origin_ = read_origin(map_);
    at_line_start_ = buf[n - 1] == '\n';
    return true;
}

void OriginWriter::write(const char* buf, int length) {
    write_text(text_, buf, length);
    if (!map_) return;
    const char* p = buf;
    const char* end = buf + length;
    while (p < end) {
        const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        // "ab\ncd" writes one record here and leaves "cd" pending until a later line end or
        // finish.
        if (!nl) {
            pending_ = true;
            break;
        }
        unsigned char rec[kRecordSize];
        encode(origin_, rec);
        fwrite(rec, 1, kRecordSize, map_);
        pending_ = false;
        p = nl + 1;
    }
}

void OriginWriter::finish() {
    if (map_ && pending_) {
        unsigned char rec[kRecordSize];
        encode(origin_, rec);
        fwrite(rec, 1, kRecordSize, map_);
        pending_ = false;
    }
}

FILE* new_origin_map() { return tmpfile(); }

void replace_origin_map(CompileContext& ctx, FILE* map) {
    // The context owns the map, so the previous one is closed unless it is passed again.
    if (ctx.origin_map && ctx.origin_map != map) fclose(ctx.origin_map);
    ctx.origin_map = map;
    if (map) rewind(map);
}

}  // namespace tavoc
