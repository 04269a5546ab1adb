// Text input shared by every stage: lines are read in pieces of at most
// `size - 1` characters, like fgets, and a carriage return directly before a
// line feed is dropped so that sources written on Windows read the same.
#pragma once

#include <cstdio>

namespace tavoc {

// Reads one piece into buf (NUL-terminated, line feed kept). Returns false at
// the end of the file when nothing was read. NUL bytes in the input are kept
// in the piece; `length` (if given) receives the number of bytes read.
bool read_line(FILE* f, char* buf, int size, int* length = nullptr);

// Reads at most `limit` bytes exactly as they stand (carriage returns kept),
// stopping after a line feed; for readers that count the bytes they consume.
// Returns the number of bytes read, 0 at the end of the file.
size_t read_raw(FILE* f, char* buf, size_t limit);

// Writes the first `length` bytes of buf unchanged.
void write_text(FILE* f, const char* buf, int length);

}  // namespace tavoc
