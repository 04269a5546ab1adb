// The download file (header and instruction records) and the paged listing.
#pragma once

#include "core/context.h"

namespace tavoc {

// Fills the fixed parts of the 50-byte header template.
void init_header(CompileContext& ctx);
// Writes the header with record count and checksum 0.
void write_header(CompileContext& ctx);
// Writes the current instruction to the listing and the download file.
void write_record(CompileContext& ctx);
// Stores the final record count and checksum and writes the header again.
void rewrite_header(CompileContext& ctx);
// The checksum as the header holds it (0 until the header is rewritten).
uint32_t header_checksum(const CompileContext& ctx);
// The only way to write to the listing: pages of 50 entries.
void list_line(CompileContext& ctx, const char* text);
void list_printf(CompileContext& ctx, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// One source line as the tokenizer echoes it: "%4d %4d: %s" with the line
// number, the listing address and the text (up to its first NUL byte).
void list_source_line(CompileContext& ctx, int number, int address, const char* text);
// The same with the text's length known (a text without NUL bytes).
void list_source_text(CompileContext& ctx, int number, int address, const char* text,
                      size_t length);

// While a compile pass writes the listing and the download file, what it
// formats is collected and written a large block at a time; every writer of
// the two files in this file goes through the blocks, so their order stays.
void begin_output_blocks(CompileContext& ctx);
// Writes what is collected to the streams (before they are checked, sought
// or closed).
void flush_output_blocks(CompileContext& ctx);
// Writes what is collected and goes back to writing at once.
void end_output_blocks(CompileContext& ctx);

}  // namespace tavoc
