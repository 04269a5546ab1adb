#include "driver/output.h"

#include <cstdarg>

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

// Opens a new page when the current one holds 50 entries.
void page_break(CompileContext& ctx) {
    if (++ctx.line_on_page > 50) {
        ++ctx.listing_page;
        file_printf(ctx.listing, "%c Page %d \t %s \t %s\n\n", 12, ctx.listing_page,
                    ctx.source_name.c_str(), ctx.date_text.c_str());
        ctx.line_on_page = 1;
    }
}

}  // namespace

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

void write_record(CompileContext& ctx) {
    const Instruction& ins = ctx.cur;
    // The count byte, the words written, the listing and the program size
    // all use the same count: a count outside 0..99 from a faulty handler
    // must not leave a record whose count byte disagrees with its words.
    int count = ins.arg_count();
    if (count < 0) count = 0;
    if (count > kMaxArgs) count = kMaxArgs;

    list_printf(ctx, "    $%04X\n", static_cast<unsigned>(ctx.listing_address));
    ++ctx.listing_address;
    list_printf(ctx, "     %04X\n", static_cast<unsigned>(ins.hllcode));
    list_printf(ctx, "     %04hX\n", static_cast<unsigned short>(count));
    for (int k = 1; k <= count; ++k)
        list_printf(ctx, "     %04hX\n", static_cast<unsigned short>(ins.args[k]));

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
