/*
 * Converts between what the protocol sends and what the compiler reads: UTF-8 text to one-byte
 * characters and back, line and column positions to byte offsets and back, and file URIs to paths
 * and back. The text conversion yields one byte per UTF-16 unit, and LineIndex relies on this when
 * it adds a column directly to a line start. An index therefore has to be built from the converted
 * bytes, not from the client's UTF-8, and built again when the text changes.
 */
#include "lsp/text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace tavoc::lsp {

// Decodes one sequence per round: the lead byte gives length and top bits, each following byte
// adds six bits. For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 is E9, which is pushed as one
// byte.
std::string utf8_to_latin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        int length = 0;
        uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            cp = c & 0x07;
        }
        // length is still 0 for a byte that cannot start a sequence, such as 80 or FF. The second
        // test rejects a sequence cut off by the end of the text before the loop reads past it.
        bool valid = length > 0 && i + static_cast<size_t>(length) <= n;
        for (int k = 1; valid && k < length; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms and surrogates are no characters.
        static const uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMinimum is indexed by length: C1 81 would decode to 0x41, below the 0x80 that two bytes
        // must reach, so it is rejected.
        if (valid && (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out.push_back(static_cast<char>(c));  // a stray byte: its Latin-1 character
            // Only the lead byte is consumed, so the bytes after it are looked at afresh: C3 41
            // gives the byte C3 and then a plain "A".
            ++i;
            continue;
        }
        if (cp <= 0xFF) {
            out.push_back(static_cast<char>(cp));
        } else {
            out.append(cp > 0xFFFF ? 2 : 1, '?');  // one byte per UTF-16 unit
        }
        i += static_cast<size_t>(length);
    }
    return out;
}

// A byte above 127 becomes two: E9 gives C0 | 3 = C3 and 80 | 29 = A9. utf8_to_latin1 turns such
// output back into the same bytes.
std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Keeps one start and one end per line, so both vectors have equal length afterwards. "a\r\nb"
// gives starts 0 and 3 and ends 1 and 4; an empty text still has one line, and a final "\n" opens
// an empty last line.
LineIndex::LineIndex(std::string_view text) : size_(text.size()) {
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        // The comparison with the line's start comes first so that text[i - 1] stays within this
        // line; for a "\n" at offset 0 it would lie before the text.
        ends_.push_back(i > starts_.back() && text[i - 1] == '\r' ? i - 1 : i);
        starts_.push_back(i + 1);
    }
    ends_.push_back(text.size());
}

size_t LineIndex::line_start(int line) const {
    if (line < 0) return 0;
    if (line >= line_count()) return size_;
    return starts_[static_cast<size_t>(line)];
}

size_t LineIndex::line_end(int line) const {
    // A default-constructed index has one start but no ends, hence the checks for an empty ends_
    // here and below.
    if (line < 0) return ends_.empty() ? 0 : ends_[0];
    if (line >= line_count()) return size_;
    return ends_.empty() ? size_ : ends_[static_cast<size_t>(line)];
}

size_t LineIndex::offset(Position p) const {
    if (p.line < 0) return 0;
    if (p.line >= line_count()) return size_;
    size_t start = line_start(p.line);
    size_t end = line_end(p.line);
    if (p.character <= 0) return start;
    return std::min(end, start + static_cast<size_t>(p.character));
}

Position LineIndex::position(size_t offset) const {
    offset = std::min(offset, size_);
    auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    int line = static_cast<int>(it - starts_.begin()) - 1;
    size_t start = starts_[static_cast<size_t>(line)];
    size_t end = std::max(start, line_end(line));
    return {line, static_cast<int>(std::min(offset, end) - start)};
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The scheme is compared without regard to case, and whatever authority stands before the first
// slash is dropped unchecked. Decoded bytes are kept as they are, so a path stays in the URI's own
// encoding and is not turned into Latin-1.
std::string uri_to_path(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size()) return "";
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != kScheme[i]) return "";
    std::string_view rest = uri.substr(kScheme.size());
    // An authority ("localhost" or empty) comes before the path.
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return "";
    rest = rest.substr(slash);
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#') break;
        // A "%" without two hex digits after it is copied literally. "%20" gives 2 * 16 + 0 = 32,
        // a space.
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 &&
            hex_value(rest[i + 2]) >= 0) {
            path.push_back(static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2])));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    // "%00" decodes to a NUL byte, at which the system's file calls would end the name, so such a
    // URI gives no path.
    if (path.find('\0') != std::string::npos) return "";
    return normalize_path(path);
}

// Works byte by byte, so a two-byte UTF-8 character becomes two escapes. The slash stays plain
// because it separates the path's parts.
std::string path_to_uri(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri.push_back(ch);
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}

}  // namespace tavoc::lsp
