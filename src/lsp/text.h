// Text of editor documents: the byte encoding of sources, line positions in
// the protocol's UTF-16 units, and file URIs.
//
// Sources are bytes: ASCII with, at most, Latin-1 characters above 127. The
// protocol speaks UTF-8 on the wire and counts columns in UTF-16 units. The
// mapping is
//   - a byte b above 127 of a source is the character U+00b (Latin-1), which
//     UTF-8 writes as two bytes and UTF-16 counts as one unit;
//   - text from the client is decoded from UTF-8; characters up to U+00FF
//     become their one byte, any other character becomes one '?' byte per
//     UTF-16 unit it takes (two for characters above U+FFFF), and a byte
//     that is no valid UTF-8 is taken as its Latin-1 character.
// Either way one byte of a line is one UTF-16 unit, so a protocol column is
// the byte offset into the line and positions need no translation tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/paths.h"

namespace tavoc::lsp {

// Client text (UTF-8) to source bytes, by the mapping above.
std::string utf8_to_latin1(std::string_view text);
// Source bytes to UTF-8 for the wire.
std::string latin1_to_utf8(std::string_view text);

struct Position {
    int line = 0;       // from 0
    int character = 0;  // UTF-16 units = bytes, from 0
    bool operator==(const Position&) const = default;
};

struct Range {
    Position start;
    Position end;
    bool operator==(const Range&) const = default;
};

// Starts of the lines of a text. A line ends after "\n" (its content without
// a "\r" before it), as the compiler reads lines; a lone "\r" is a character
// of its line.
class LineIndex {
  public:
    LineIndex() : starts_{0} {}
    explicit LineIndex(std::string_view text);
    int line_count() const { return static_cast<int>(starts_.size()); }
    // Byte offset of a position. A position past the end of its line is the
    // line's end, one past the last line is the end of the text.
    size_t offset(Position p) const;
    Position position(size_t offset) const;
    // Start and end (without the line break) of line `line` (clamped).
    size_t line_start(int line) const;
    size_t line_end(int line) const;

  private:
    std::vector<size_t> starts_;
    std::vector<size_t> ends_;  // content end of each line
    size_t size_ = 0;
};

// "file:///a%20b/c.hll" to "/a b/c.hll"; empty when it is no file URI.
std::string uri_to_path(std::string_view uri);
// An absolute path to its file URI.
std::string path_to_uri(std::string_view path);
}  // namespace tavoc::lsp
