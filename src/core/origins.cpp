/*
 * Keeps a map beside the prepared text with one fixed-size record per physical line, telling where
 * that line came from. OriginWriter adds a record as each line ends, and OriginReader and
 * OriginCursor take the records back in the same order, so text and map must advance together. A
 * stage calls begin_origin_map, writes, calls finish on the writer and only then
 * commit_origin_map, which rewinds the map for its readers. The context owns both the current map
 * and the one being written. Without a map the text still passes through and origins come back as
 * default values.
 */
#include "core/origins.h"

#include <unistd.h>

#include <cstring>

#include "base/textio.h"
#include "core/terminal.h"

namespace tavoc {

namespace {

// Four 4-byte fields and one of 8 bytes: 4 + 4 + 8 + 4 + 4. encode and decode must agree with it
// and with each other.
constexpr size_t kRecordSize = 24;

void encode(const Origin& o, unsigned char* b) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(o.file >> (8 * i));
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(o.line >> (8 * i));
    for (int i = 0; i < 8; ++i) b[8 + i] = static_cast<unsigned char>(o.offset >> (8 * i));
    for (int i = 0; i < 4; ++i) b[16 + i] = static_cast<unsigned char>(o.expansion >> (8 * i));
    for (int i = 0; i < 4; ++i) b[20 + i] = static_cast<unsigned char>(o.flags >> (8 * i));
}

// The bytes are OR-ed into a new Origin, which relies on its fields starting at zero.
Origin decode(const unsigned char* b) {
    Origin o;
    for (int i = 0; i < 4; ++i) o.file |= static_cast<uint32_t>(b[i]) << (8 * i);
    for (int i = 0; i < 4; ++i) o.line |= static_cast<uint32_t>(b[4 + i]) << (8 * i);
    for (int i = 0; i < 8; ++i) o.offset |= static_cast<uint64_t>(b[8 + i]) << (8 * i);
    for (int i = 0; i < 4; ++i) o.expansion |= static_cast<uint32_t>(b[16 + i]) << (8 * i);
    for (int i = 0; i < 4; ++i) o.flags |= static_cast<uint32_t>(b[20 + i]) << (8 * i);
    return o;
}

}  // namespace

// A null map, the end of the map and a partial record all give a default Origin.
Origin read_origin(FILE* map) {
    unsigned char rec[kRecordSize];
    if (map && fread_unlocked(rec, 1, kRecordSize, map) == kRecordSize) return decode(rec);
    return Origin{};
}

// Reuses only an entry that has no including file, so a file opened directly never shares the
// index of one of its inclusions.
uint32_t origin_file_index(CompileContext& ctx, const std::string& name) {
    for (size_t i = 0; i < ctx.origin_files.size(); ++i)
        if (ctx.origin_files[i] == name && ctx.origin_included_from[i].file == 0)
            return static_cast<uint32_t>(i + 1);
    return origin_inclusion(ctx, name, Origin{});
}

// The two vectors grow together and share positions. The index returned counts from 1, because
// file 0 means unknown.
uint32_t origin_inclusion(CompileContext& ctx, const std::string& name, const Origin& from) {
    ctx.origin_files.push_back(name);
    ctx.origin_included_from.push_back(from);
    return static_cast<uint32_t>(ctx.origin_files.size());
}

// A 300-byte line read with a piece of 128 takes three calls, but only the first takes a record;
// the other two keep its origin.
bool OriginReader::read(char* buf, int piece, int* length) {
    int n = 0;
    bool ok = read_line(text_, buf, piece, &n);
    if (length) *length = n;
    if (!ok) return false;
    if (at_line_start_) origin_ = read_origin(map_);
    at_line_start_ = buf[n - 1] == '\n';
    return true;
}

bool OriginReader::read(std::string& line, int piece) {
    char buf[512];
    // Leaves room for the two extra bytes that read needs behind the piece.
    if (piece > static_cast<int>(sizeof buf) - 2) piece = sizeof buf - 2;
    int n = 0;
    bool ok = read(buf, piece, &n);
    line.assign(buf, static_cast<size_t>(n));
    return ok;
}

OriginReader::Mark OriginReader::mark() const {
    Mark m;
    m.map_pos = map_ ? ftello(map_) : 0;
    m.origin = origin_;
    m.at_line_start = at_line_start_;
    return m;
}

// The caller must seek the text back itself. at_line_start_ has to return too, or the next read
// would take a record too many or too few.
void OriginReader::restore(const Mark& m) {
    if (map_ && m.map_pos >= 0) fseeko(map_, m.map_pos, SEEK_SET);
    origin_ = m.origin;
    at_line_start_ = m.at_line_start;
}

// If "ab" is written under origin A and "c\nd" under B, the first line is recorded with A, and "d"
// waits with B for its line feed or for finish.
void OriginWriter::write(const char* buf, size_t length) {
    if (length == 0) return;
    write_text(text_, buf, static_cast<int>(length));
    if (!map_) return;
    const char* p = buf;
    const char* end = buf + length;
    while (p < end) {
        if (!pending_) {
            line_origin_ = origin_;
            pending_ = true;
        }
        const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!nl) break;
        add_record();
        pending_ = false;
        p = nl + 1;
    }
}

void OriginWriter::add_record() {
    // The block holds 170 records (4080 bytes); the 171st first writes it out.
    if (used_ + kRecordSize > sizeof records_) {
        fwrite(records_, 1, used_, map_);
        used_ = 0;
    }
    encode(line_origin_, records_ + used_);
    used_ += kRecordSize;
}

// Up to 170 records exist only in the writer until this call, so it must come before the map is
// read. A second call adds nothing.
void OriginWriter::finish() {
    if (!map_) return;
    if (pending_) {
        add_record();
        pending_ = false;
    }
    fwrite(records_, 1, used_, map_);
    used_ = 0;
}

OriginCursor::OriginCursor(FILE* map) : map_(map) {
    if (!map) return;
    // pread goes past the stream's buffer, so records still held there must reach the file first.
    fflush(map);
    fd_ = fileno(map);
}

// A map in memory has no descriptor: read it at the cursor's position and
// put the stream back where its other reader left it.
static ssize_t read_at(FILE* map, unsigned char* buf, size_t size, off_t pos) {
    off_t saved = ftello(map);
    if (saved < 0 || fseeko(map, pos, SEEK_SET) != 0) return -1;
    size_t got = fread(buf, 1, size, map);
    // Clears the end or error mark this read may have set, so that the map's other reader does not
    // meet it.
    clearerr(map);
    fseeko(map, saved, SEEK_SET);
    return static_cast<ssize_t>(got);
}

Origin OriginCursor::next() {
    if (at_ + kRecordSize > have_) {
        if (!map_) return Origin{};
        // Keep a partial record (never expected: the map holds whole ones).
        size_t keep = have_ - at_;
        // A full buffer of 4096 bytes holds 170 records and 16 bytes of the next; these move to
        // the front and the following read completes them.
        memmove(buf_, buf_ + at_, keep);
        have_ = keep;
        at_ = 0;
        ssize_t got = fd_ >= 0 ? pread(fd_, buf_ + have_, sizeof buf_ - have_, file_pos_)
                               : read_at(map_, buf_ + have_, sizeof buf_ - have_, file_pos_);
        if (got <= 0) {
            // Dropping the map makes later calls return at once without reading again.
            map_ = nullptr;
            return Origin{};
        }
        have_ += static_cast<size_t>(got);
        file_pos_ += got;
        if (have_ < kRecordSize) return Origin{};
    }
    Origin o = decode(buf_ + at_);
    at_ += kRecordSize;
    return o;
}

FILE* new_origin_map(CompileContext& ctx) {
    return ctx.fs->scratch();
}

// Takes ownership of `map`. Passing the current map again only rewinds it, and null leaves the
// context without one.
void replace_origin_map(CompileContext& ctx, FILE* map) {
    if (ctx.origin_map && ctx.origin_map != map) fclose(ctx.origin_map);
    ctx.origin_map = map;
    if (map) rewind(map);
}

FILE* begin_origin_map(CompileContext& ctx) {
    // A map still in the slot belongs to a stage that never committed, and is discarded.
    if (ctx.origin_map_next) fclose(ctx.origin_map_next);
    // Only the diagnostics on standard error use the origins: a run without
    // them keeps no maps and pays nothing for them.
    ctx.origin_map_next = locating(ctx) ? new_origin_map(ctx) : nullptr;
    return ctx.origin_map_next;
}

void commit_origin_map(CompileContext& ctx) {
    FILE* map = ctx.origin_map_next;
    // The slot is emptied so that the map has one owner; otherwise the next begin_origin_map would
    // close the current map.
    ctx.origin_map_next = nullptr;
    replace_origin_map(ctx, map);
}

}  // namespace tavoc
