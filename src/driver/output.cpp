#include "driver/output.h"

#include <cstdarg>
#include <cstring>

namespace tavoc {

namespace {

constexpr uint8_t kSignature[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x12, 0x34};

void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The listing shows every record as one entry per word; a pass writes
// millions of them, so they are formatted here rather than through printf.
// Each helper appends to p and returns the new end.

// Upper-case hexadecimal with at least `width` digits, as "%0*X".
char* put_hex(char* p, unsigned value, int width) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (width == 4 && value <= 0xFFFF) {  // the common case: one 16-bit word
        p[0] = kHex[value >> 12];
        p[1] = kHex[(value >> 8) & 0xF];
        p[2] = kHex[(value >> 4) & 0xF];
        p[3] = kHex[value & 0xF];
        return p + 4;
    }
    char digits[8];
    int n = 0;
    do {
        digits[n++] = kHex[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = n; i < width; ++i) *p++ = '0';
    while (n > 0) *p++ = digits[--n];
    return p;
}

// Decimal right-aligned in at least `width` characters, as "%*d".
char* put_decimal(char* p, int value, int width) {
    char digits[12];
    int n = 0;
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[n++] = '-';
    for (int i = n; i < width; ++i) *p++ = ' ';
    while (n > 0) *p++ = digits[--n];
    return p;
}

// Opens a new page when the current one holds 50 entries.
void page_break(CompileContext& ctx) {
    if (++ctx.line_on_page > 50) {
        ++ctx.listing_page;
        // "\f Page %d \t %s \t %s\n\n" with the page, the source and the date.
        if (ctx.listing) {
            char number[16];
            char* end = put_decimal(number, ctx.listing_page, 0);
            fputs_unlocked("\f Page ", ctx.listing);
            fwrite_unlocked(number, 1, static_cast<size_t>(end - number), ctx.listing);
            fputs_unlocked(" \t ", ctx.listing);
            fputs_unlocked(ctx.source_name.c_str(), ctx.listing);
            fputs_unlocked(" \t ", ctx.listing);
            fputs_unlocked(ctx.date_text.c_str(), ctx.listing);
            fputs_unlocked("\n\n", ctx.listing);
        }
        ctx.line_on_page = 1;
    }
}

// The listing entries of one record, collected so that the record goes to
// the file in one write; a page header falls between two entries when the
// page fills up, so what is collected is written out before it.
struct EntryBatch {
    char text[16 * (3 + kMaxArgs)];
    char* end = text;

    void flush(CompileContext& ctx) {
        if (end != text) fwrite_unlocked(text, 1, static_cast<size_t>(end - text), ctx.listing);
        end = text;
    }

    // The entry "<indent><hex>\n" with at least four digits; every indent
    // is five characters.
    static constexpr size_t kIndent = 5;
    void add(CompileContext& ctx, const char* indent, unsigned value) {
        if (ctx.line_on_page >= 50) flush(ctx);
        page_break(ctx);
        memcpy(end, indent, kIndent);
        end = put_hex(end + kIndent, value, 4);
        *end++ = '\n';
    }
};

}  // namespace

void list_source_line(CompileContext& ctx, int number, int address, const char* text) {
    if (!ctx.listing) return;
    char head[32 + kLinePiece + 2];
    char* end = put_decimal(head, number, 4);
    *end++ = ' ';
    end = put_decimal(end, address, 4);
    *end++ = ':';
    *end++ = ' ';
    page_break(ctx);
    // The prefix and the line go out in one write.
    size_t length = strlen(text);
    if (length > kLinePiece + 1) {  // not a line piece: written as it is
        fwrite_unlocked(head, 1, static_cast<size_t>(end - head), ctx.listing);
        fwrite_unlocked(text, 1, length, ctx.listing);
        return;
    }
    memcpy(end, text, length);
    end += length;
    fwrite_unlocked(head, 1, static_cast<size_t>(end - head), ctx.listing);
}

void init_header(CompileContext& ctx) {
    for (int i = 0; i < 8; ++i) ctx.header[i] = kSignature[i];
    put_u32(ctx.header + 8, 0);
    put_u32(ctx.header + 12, 0);
    put_u16(ctx.header + 16, ctx.version_major);
    put_u16(ctx.header + 18, ctx.version_minor);
    for (int k = 0; k < 30; ++k) ctx.header[20 + k] = static_cast<uint8_t>(k + 1);
}

void write_header(CompileContext& ctx) {
    if (ctx.download) fwrite(ctx.header, 1, sizeof ctx.header, ctx.download);
}

void rewrite_header(CompileContext& ctx) {
    put_u32(ctx.header + 8, static_cast<uint32_t>(ctx.instruction_counter));
    put_u32(ctx.header + 12, ctx.checksum);
    if (ctx.download) {
        fseek(ctx.download, 0, SEEK_SET);
        fwrite(ctx.header, 1, sizeof ctx.header, ctx.download);
    }
}

uint32_t header_checksum(const CompileContext& ctx) {
    return static_cast<uint32_t>(ctx.header[12]) | static_cast<uint32_t>(ctx.header[13]) << 8 |
           static_cast<uint32_t>(ctx.header[14]) << 16 |
           static_cast<uint32_t>(ctx.header[15]) << 24;
}

namespace {

// The record with the statement it came from, for a client that asked.
void collect_record(CompileContext& ctx, int count) {
    const Lexer& lx = ctx.lex;
    RecordInfo r;
    r.address = ctx.listing_address - 1;
    r.opcode = ctx.cur.hllcode & 0xFF;
    for (int k = 1; k <= count; ++k) r.words.push_back(static_cast<uint16_t>(ctx.cur.args[k]));
    if (lx.origin.file != 0 && lx.origin.file <= ctx.origin_files.size()) {
        r.file = ctx.origin_files[lx.origin.file - 1];
        r.line = static_cast<int>(lx.origin.line);
    }
    r.statement.assign(lx.line_text, strnlen(lx.line_text, sizeof lx.line_text));
    while (!r.statement.empty() && (r.statement.back() == '\n' || r.statement.back() == '\r'))
        r.statement.pop_back();
    ctx.records->push_back(std::move(r));
}

}  // namespace

void write_record(CompileContext& ctx) {
    const Instruction& ins = ctx.cur;
    // The count byte, the words written, the listing and the program size
    // all use the same count: a count outside 0..99 from a faulty handler
    // must not leave a record whose count byte disagrees with its words.
    int count = ins.arg_count();
    if (count < 0) count = 0;
    if (count > kMaxArgs) count = kMaxArgs;

    // "    $%04X\n" with the address, "     %04X\n" with the opcode, then
    // "     %04hX\n" with the count and each word (16-bit values).
    if (ctx.listing) {
        EntryBatch entries;
        entries.add(ctx, "    $", static_cast<unsigned>(ctx.listing_address));
        entries.add(ctx, "     ", static_cast<unsigned>(ins.hllcode));
        entries.add(ctx, "     ", static_cast<unsigned short>(count));
        for (int k = 1; k <= count; ++k)
            entries.add(ctx, "     ", static_cast<unsigned short>(ins.args[k]));
        entries.flush(ctx);
    }
    ++ctx.listing_address;

    uint8_t buf[2 + 2 * kMaxArgs];
    buf[0] = static_cast<uint8_t>(ins.hllcode & 0xFF);
    buf[1] = static_cast<uint8_t>(count);
    ctx.checksum += static_cast<uint32_t>(ins.hllcode & 0xFFFF);
    ctx.program_size += count + 2;
    for (int k = 1; k <= count; ++k) {
        uint16_t w = static_cast<uint16_t>(ins.args[k] & 0xFFFF);
        put_u16(buf + 2 * k, w);
        ctx.checksum += w;
    }
    if (ctx.download) fwrite(buf, 1, static_cast<size_t>(2 + 2 * count), ctx.download);
    if (ctx.records) collect_record(ctx, count);
}

void list_line(CompileContext& ctx, const char* text) {
    if (!ctx.listing) return;
    page_break(ctx);
    fputs(text, ctx.listing);
}

void list_printf(CompileContext& ctx, const char* fmt, ...) {
    if (!ctx.listing) return;
    page_break(ctx);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(ctx.listing, fmt, ap);
    va_end(ap);
}

}  // namespace tavoc
