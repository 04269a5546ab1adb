#include "prep/pieces.h"

#include <cstring>

namespace tavoc {

PieceCutter::PieceCutter(PieceStage& next, int piece, Reading reading, bool origins)
    : next_(next),
      piece_(static_cast<size_t>(piece > 0 ? piece : 1)),
      reading_(reading),
      origins_(origins) {}

void PieceCutter::note_line_starts(const char* p, size_t n) {
    const char* end = p + n;
    while (p < end) {
        if (write_at_line_start_) {
            line_origins_.push_back(origin_);
            write_at_line_start_ = false;
        }
        const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!nl) break;
        write_at_line_start_ = true;
        p = nl + 1;
    }
}

void PieceCutter::write(const char* buf, size_t length) {
    if (length == 0) return;
    if (origins_) note_line_starts(buf, length);
    if (held_.empty()) {
        // Most writes are whole lines: cut them where they stand.
        size_t used = cut(buf, length, false);
        held_.assign(buf + used, length - used);
        return;
    }
    held_.append(buf, length);
    size_t used = cut(held_.data(), held_.size(), false);
    held_.erase(0, used);
}

void PieceCutter::finish() {
    size_t used = cut(held_.data(), held_.size(), true);
    held_.erase(0, used);
    next_.end();
}

void PieceCutter::hand_on(std::string_view text) {
    if (read_at_line_start_) {
        if (!line_origins_.empty()) {
            read_origin_ = line_origins_.front();
            line_origins_.pop_front();
        } else {
            read_origin_ = Origin{};
        }
    }
    read_at_line_start_ = text.back() == '\n';
    next_.piece(text, read_origin_);
}

size_t PieceCutter::cut(const char* p, size_t n, bool at_end) {
    size_t done = 0;
    size_t used = 0;
    std::string_view text;
    while (done < n && next_piece(p + done, n - done, at_end, used, text)) {
        done += used;
        hand_on(text);
    }
    return done;
}

// The reader takes at most `piece_` characters, stopping after a line feed;
// after a full piece it also takes the line feed that follows. Reading text,
// a carriage return directly before a line feed is dropped (the pair is one
// character, the line feed) and a lone one is an ordinary character. Where
// the answer depends on bytes not written yet, the piece waits for them.
bool PieceCutter::next_piece(const char* p, size_t n, bool at_end, size_t& used,
                             std::string_view& text) {
    size_t span = n < piece_ ? n : piece_;
    bool text_reading = reading_ == Reading::text;
    const char* nl = static_cast<const char*>(memchr(p, '\n', span));
    size_t scan = nl ? static_cast<size_t>(nl - p) : span;
    bool cr = text_reading && memchr(p, '\r', scan + (scan < n ? 1 : 0)) != nullptr;
    if (!cr) {
        if (nl) {
            used = scan + 1;
            text = std::string_view(p, used);
            return true;
        }
        if (span < piece_) {
            // Short of a full piece and no line end: only the end of the
            // text makes it a piece.
            if (!at_end) return false;
            used = span;
            text = std::string_view(p, used);
            return true;
        }
        // A full piece: the line feed that follows belongs to it.
        if (span == n) {
            if (!at_end) return false;
            used = span;
        } else if (p[span] == '\n') {
            used = span + 1;
        } else if (p[span] == '\r' && text_reading) {
            if (span + 1 == n && !at_end) return false;
            if (span + 1 < n && p[span + 1] == '\n') {
                translated_.assign(p, span);
                translated_ += '\n';
                used = span + 2;
                text = translated_;
                return true;
            }
            used = span;
        } else {
            used = span;
        }
        text = std::string_view(p, used);
        return true;
    }
    // Carriage returns: character by character.
    translated_.clear();
    size_t i = 0;
    while (translated_.size() < piece_) {
        if (i == n) {
            if (!at_end) return false;
            break;
        }
        char c = p[i];
        if (c == '\r') {
            if (i + 1 == n && !at_end) return false;
            if (i + 1 < n && p[i + 1] == '\n') {
                translated_ += '\n';
                i += 2;
                break;
            }
        }
        translated_ += c;
        ++i;
        if (c == '\n') break;
    }
    if (translated_.empty()) return false;
    if (translated_.size() == piece_ && translated_.back() != '\n') {
        if (i == n) {
            if (!at_end) return false;
        } else if (p[i] == '\n') {
            translated_ += '\n';
            ++i;
        } else if (p[i] == '\r') {
            if (i + 1 == n && !at_end) return false;
            if (i + 1 < n && p[i + 1] == '\n') {
                translated_ += '\n';
                i += 2;
            }
        }
    }
    used = i;
    text = translated_;
    return true;
}

}  // namespace tavoc
