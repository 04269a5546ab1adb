#include "lsp/documents.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tavoc::lsp {

namespace {

// The text under a run of edits as a list of pieces of the original text and
// of the edits' texts: an edit splits at most two pieces and replaces those
// between, and the text is put together once at the end. Positions are
// found as LineIndex finds them in the text the pieces spell.
class PieceText {
  public:
    PieceText(std::string text, LineIndex lines) { reset(std::move(text), std::move(lines)); }

    void reset(std::string text, LineIndex lines) {
        buffers_.clear();
        pieces_.clear();
        size_ = 0;
        breaks_ = 0;
        append_buffer(std::move(text), std::move(lines));
        pieces_.push_back(whole(0));
        if (pieces_.back().length == 0) pieces_.clear();
        count();
    }

    // The byte offset of `p`, by the rules of LineIndex::offset.
    size_t offset(Position p) const {
        if (p.line < 0) return 0;
        if (static_cast<size_t>(p.line) > breaks_) return size_;
        size_t start = p.line == 0 ? 0 : line_break(static_cast<size_t>(p.line)) + 1;
        size_t end = size_;
        if (static_cast<size_t>(p.line) < breaks_) {
            end = line_break(static_cast<size_t>(p.line) + 1);
            if (end > start && at(end - 1) == '\r') --end;
        }
        if (p.character <= 0) return start;
        return std::min(end, start + static_cast<size_t>(p.character));
    }

    void replace(size_t a, size_t b, std::string text) {
        size_t first = split(a);
        size_t last = split(b);
        pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                      pieces_.begin() + static_cast<std::ptrdiff_t>(last));
        if (!text.empty()) {
            LineIndex lines(text);
            append_buffer(std::move(text), std::move(lines));
            pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                           whole(buffers_.size() - 1));
        }
        count();
        // Finding a place walks the pieces; past this many, one copy of the
        // text is cheaper than walking them for every further edit.
        if (pieces_.size() > 4096) {
            std::string flat = str();
            LineIndex lines(flat);
            reset(std::move(flat), std::move(lines));
        }
    }

    std::string str() const {
        std::string out;
        out.reserve(size_);
        for (const Piece& piece : pieces_)
            out.append(buffers_[piece.buffer].text, piece.start, piece.length);
        return out;
    }

  private:
    struct Buffer {
        std::string text;
        LineIndex lines;
    };
    struct Piece {
        size_t buffer = 0;
        size_t start = 0;  // in the buffer
        size_t length = 0;
        size_t breaks = 0;  // line feeds it holds
    };

    void append_buffer(std::string text, LineIndex lines) {
        buffers_.push_back({std::move(text), std::move(lines)});
    }

    Piece whole(size_t buffer) const {
        const Buffer& b = buffers_[buffer];
        return {buffer, 0, b.text.size(), static_cast<size_t>(b.lines.line_count() - 1)};
    }

    // Line feeds of a buffer before `offset`.
    size_t breaks_before(const Buffer& b, size_t offset) const {
        return static_cast<size_t>(b.lines.position(offset).line);
    }

    void count() {
        size_ = 0;
        breaks_ = 0;
        for (const Piece& piece : pieces_) {
            size_ += piece.length;
            breaks_ += piece.breaks;
        }
    }

    // The offset of the n-th line feed (from 1, n <= breaks_).
    size_t line_break(size_t n) const {
        size_t offset = 0;
        for (const Piece& piece : pieces_) {
            if (n <= piece.breaks) {
                const Buffer& b = buffers_[piece.buffer];
                size_t before = breaks_before(b, piece.start);
                size_t at = b.lines.line_start(static_cast<int>(before + n)) - 1;
                return offset + at - piece.start;
            }
            n -= piece.breaks;
            offset += piece.length;
        }
        return size_;
    }

    char at(size_t offset) const {
        for (const Piece& piece : pieces_) {
            if (offset < piece.length) return buffers_[piece.buffer].text[piece.start + offset];
            offset -= piece.length;
        }
        return '\0';
    }

    // Makes a piece begin at `offset`; returns its index (the number of
    // pieces at the end of the text).
    size_t split(size_t offset) {
        size_t i = 0;
        for (; i < pieces_.size() && offset > 0; ++i) {
            Piece& piece = pieces_[i];
            if (offset < piece.length) {
                const Buffer& b = buffers_[piece.buffer];
                Piece tail = piece;
                tail.start = piece.start + offset;
                tail.length = piece.length - offset;
                tail.breaks =
                    breaks_before(b, piece.start + piece.length) - breaks_before(b, tail.start);
                piece.length = offset;
                piece.breaks -= tail.breaks;
                pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
                return i + 1;
            }
            offset -= piece.length;
        }
        return i;
    }

    std::vector<Buffer> buffers_;
    std::vector<Piece> pieces_;
    size_t size_ = 0;
    size_t breaks_ = 0;
};

}  // namespace

std::string_view Document::line(int n) const {
    if (n < 0 || n >= lines.line_count()) return {};
    size_t a = lines.line_start(n);
    size_t b = lines.line_end(n);
    return std::string_view(text).substr(a, b > a ? b - a : 0);
}

void Document::apply(std::vector<TextChange> changes) {
    if (changes.empty()) return;
    PieceText edited(std::move(text), std::move(lines));
    for (TextChange& c : changes) {
        if (!c.range) {
            LineIndex new_lines(c.text);
            edited.reset(std::move(c.text), std::move(new_lines));
            continue;
        }
        size_t a = edited.offset(c.range->start);
        size_t b = edited.offset(c.range->end);
        if (b < a) std::swap(a, b);
        edited.replace(a, b, std::move(c.text));
    }
    text = edited.str();
    lines = LineIndex(text);
    outline_.reset();
}

const Outline& Document::outline() const {
    if (!outline_) outline_ = std::make_shared<Outline>(scan_outline(text));
    return *outline_;
}

std::string document_path(const std::string& uri) {
    std::string path = uri_to_path(uri);
    // A URI that gives no absolute path gets a flattened name: `untitled:1` ends in `untitled_1`.
    if (!path.empty() && path[0] == '/') return path;
    std::string name;
    for (char c : uri) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '_' || c == '-';
        name.push_back(plain ? c : '_');
    }
    return "/nonexistent-tavo-documents/" + name;
}

}  // namespace tavoc::lsp
