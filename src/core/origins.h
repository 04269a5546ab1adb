// Where each prepared line came from.
//
// The compile passes read the prepared source: includes expanded, defines
// substituted, macros and compound expressions rewritten. The log numbers
// lines of that text, which is not where a user must look. Beside every
// version of the temporary file the preparation stages keep an origin map:
// one fixed-size record per physical line (file, line number, byte offset of
// that line in the user's file, the macro body line it is, turbo directive), in an anonymous
// temporary file so memory stays flat however large the source. The terminal diagnostics read it.
//
// A physical line is the text up to and including a line feed, or the text
// after the last line feed when the file does not end with one; a line read
// in several pieces is still one line with one record.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/context.h"

namespace tavoc {

// Index of a user file in the origin file names (added on first use).
uint32_t origin_file_index(CompileContext& ctx, const std::string& name);
// A new index for one inclusion of a file, by the #include line at `from`.
uint32_t origin_inclusion(CompileContext& ctx, const std::string& name, const Origin& from);

// Reads text lines in pieces like read_line and keeps the origin of the
// physical line the last piece belongs to. The map is read in step with the
// text, one record at the start of every physical line.
class OriginReader {
  public:
    OriginReader(FILE* text, FILE* map) : text_(text), map_(map) {}
    // One piece of at most `piece` characters and its line end into buf,
    // which holds piece + 2 bytes.
    bool read(char* buf, int piece, int* length);
    // One piece of at most `piece` characters (and its line end) into `line`.
    bool read(std::string& line, int piece = kLinePiece);
    const Origin& origin() const { return origin_; }

    // Where the reader stands in the map, for a stage that reads part of its
    // text twice: seek the text back and restore the map position with it.
    struct Mark {
        off_t map_pos = 0;
        Origin origin;
        bool at_line_start = true;
    };
    Mark mark() const;
    void restore(const Mark& m);

  private:
    FILE* text_;
    FILE* map_;
    Origin origin_;
    bool at_line_start_ = true;
};

// Where a preparation stage writes its text: a working file with its map,
// or the next stage. A line gets the origin that is set when its first byte
// is written, so a line that is put together from several writes keeps the
// origin of its beginning.
class TextSink {
  public:
    virtual ~TextSink() = default;
    void set_origin(const Origin& o) { origin_ = o; }
    virtual void write(const char* buf, size_t length) = 0;
    void write(std::string_view s) { write(s.data(), s.size()); }
    // The end of the text: the last line may have no line feed.
    virtual void finish() = 0;

  protected:
    Origin origin_;
};

// Writes text and one origin record for every physical line written.
class OriginWriter : public TextSink {
  public:
    OriginWriter(FILE* text, FILE* map) : text_(text), map_(map) {}
    using TextSink::write;
    void write(const char* buf, size_t length) override;
    // Records the last line when it has no line feed, and writes out the
    // records held back.
    void finish() override;

  private:
    void add_record();

    FILE* text_;
    FILE* map_;
    Origin line_origin_;
    bool pending_ = false;
    // Records are written to the map in blocks.
    unsigned char records_[4096];
    size_t used_ = 0;
};

// Reads the records of a complete map in order, on its own position: several
// cursors can walk the same map at once (a stage that reads its input
// through two streams). The map is flushed when the cursor is made.
class OriginCursor {
  public:
    explicit OriginCursor(FILE* map);
    // The next record; an unknown origin past the end.
    Origin next();

  private:
    FILE* map_ = nullptr;
    int fd_ = -1;
    off_t file_pos_ = 0;
    unsigned char buf_[4096];
    size_t have_ = 0;
    size_t at_ = 0;
};

// Reads the next record of a map; an unknown origin at its end.
Origin read_origin(FILE* map);

// A fresh, empty map file (anonymous: it disappears when closed).
FILE* new_origin_map(CompileContext& ctx);
// Makes `map` the map of the current temporary file, closing the old one.
void replace_origin_map(CompileContext& ctx, FILE* map);

// A stage's output map: begin_origin_map makes a fresh one in the context's
// slot for the map being written (so that a stop closes it), and
// commit_origin_map makes it the current map once the stage's output stands.
// Without terminal diagnostics there is no map (null): readers then give
// unknown origins and writers write the text alone.
FILE* begin_origin_map(CompileContext& ctx);
void commit_origin_map(CompileContext& ctx);

}  // namespace tavoc
