// Where each prepared line came from.
//
// The compile passes read the prepared source: includes expanded, defines
// substituted, macros and compound expressions rewritten. The log numbers
// lines of that text, which is not where a user must look. Beside every
// version of the temporary file the preparation stages keep an origin map:
// one fixed-size record per physical line (file, line number, byte offset of
// that line in the user's file), in an anonymous temporary file so memory
// stays flat however large the source. The terminal diagnostics read it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/context.h"

namespace tavoc {

// Index of a user file in the origin file names (added on first use).
uint32_t origin_file_index(CompileContext& ctx, const std::string& name);

// Reads text lines in pieces like read_line and keeps the origin of the
// physical line the last piece belongs to.
class OriginReader {
public:
    OriginReader(FILE* text, FILE* map) : text_(text), map_(map) {}
    bool read(char* buf, int size, int* length);
    const Origin& origin() const { return origin_; }

private:
    FILE* text_;
    FILE* map_;
    Origin origin_;
    bool at_line_start_ = true;
};

// Writes text and one origin record for every physical line written.
class OriginWriter {
public:
    OriginWriter(FILE* text, FILE* map) : text_(text), map_(map) {}
    void set_origin(const Origin& o) { origin_ = o; }
    void write(const char* buf, int length);
    // Records the last line when it has no line feed.
    void finish();

private:
    FILE* text_;
    FILE* map_;
    Origin origin_;
    bool pending_ = false;
};

// Reads the next record of a map; an unknown origin at its end.
Origin read_origin(FILE* map);

// A fresh, empty map file (anonymous: it disappears when closed).
FILE* new_origin_map();
// Makes `map` the map of the current temporary file, closing the old one.
void replace_origin_map(CompileContext& ctx, FILE* map);

}  // namespace tavoc
