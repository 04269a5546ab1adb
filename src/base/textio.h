// Text input shared by every stage: lines are read in pieces of at most
// `piece` characters plus the line end, and a carriage return directly
// before a line feed is dropped so that sources written on Windows read the
// same. A line of exactly `piece` characters is one piece with its line feed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tavoc {

// Reads one piece of at most `piece` characters, and the line feed when it
// follows them, into buf, which holds piece + 2 bytes (NUL-terminated, line
// feed kept). Returns false at the end of the file when nothing was read;
// buf then only has its first byte set to NUL.
// NUL bytes in the input are kept in the piece; `length` (if given)
// receives the number of bytes read.
bool read_line(FILE* f, char* buf, int piece, int* length = nullptr);

// Reads at most `limit` bytes exactly as they stand (carriage returns kept),
// and the line feed when it follows them, stopping after a line feed; buf
// holds limit + 1 bytes. For readers that count the bytes they consume.
// Returns the number of bytes read, 0 at the end of the file.
size_t read_raw(FILE* f, char* buf, size_t limit);

// The size of the read buffer of a stream read in large blocks.
inline constexpr size_t kReadBlock = size_t{1} << 18;

// Gives f a read buffer of kReadBlock bytes, made in `owner`, which must
// outlive the stream; before the stream is first read. Sources of millions
// of lines are then read a large block at a time instead of in the few
// kilobytes the stream picks itself.
void read_in_blocks(FILE* f, std::unique_ptr<char[]>& owner);

// Writes the first `length` bytes of buf unchanged.
void write_text(FILE* f, const char* buf, int length);

}  // namespace tavoc
