#include "base/textio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tavoc {
namespace {

struct Piece {
    std::string text;
    long end_offset;  // raw bytes consumed so far
};

// What the reader must deliver: pieces of at most `size` characters plus the
// line feed that ends them (also right after a full piece), a carriage
// return directly before a line feed dropped, every other byte (NUL, a lone
// carriage return) kept.
std::vector<Piece> expected_pieces(const std::string& raw, int size) {
    std::vector<Piece> out;
    size_t i = 0;
    auto line_end_at = [&](size_t k) -> size_t {  // bytes of a line end at k, or 0
        if (k < raw.size() && raw[k] == '\n') return 1;
        if (k + 1 < raw.size() && raw[k] == '\r' && raw[k + 1] == '\n') return 2;
        return 0;
    };
    while (i < raw.size()) {
        std::string piece;
        bool ended = false;
        while (static_cast<int>(piece.size()) < size && i < raw.size() && !ended) {
            size_t end = line_end_at(i);
            ended = end > 0;
            piece += ended ? '\n' : raw[i];
            i += ended ? end : 1;
        }
        if (!ended && line_end_at(i) > 0) {
            i += line_end_at(i);
            piece += '\n';
        }
        out.push_back({piece, static_cast<long>(i)});
    }
    return out;
}

// A file holding `raw`, read through a stream buffer of `bufsize` bytes (0:
// unbuffered).
FILE* file_holding(const std::string& raw, int bufsize) {
    FILE* f = tmpfile();
    if (!f) return nullptr;
    fwrite(raw.data(), 1, raw.size(), f);
    rewind(f);
    if (bufsize == 0)
        setvbuf(f, nullptr, _IONBF, 0);
    else
        setvbuf(f, nullptr, _IOFBF, static_cast<size_t>(bufsize));
    return f;
}

TEST(ReadLine, PiecesAndStreamPositionMatchTheLineRulesAcrossBufferBoundaries) {
    const std::string inputs[] = {
        "abc\ndef\n",
        "line one\r\nline two\r\n\r\nlast",
        std::string("nul\0byte\nx\0\0\n", 14),
        "lone\rcr\r\r\nend\r",
        "no line end at all, but long enough to be cut into several pieces",
        "\n\n\r\n\n",
        // Lines of exactly 1, 2, 4 and 8 characters.
        "a\nbc\r\ndefg\nhijklmno\r\nx",
    };
    // Stream buffers of 1, 3 and 4 bytes put every line end, and every
    // carriage return before a line feed, on a buffer boundary somewhere.
    for (const std::string& raw : inputs) {
        for (int bufsize : {0, 1, 3, 4, 4096}) {
            for (int size : {1, 2, 4, 8, 199}) {
                FILE* f = file_holding(raw, bufsize);
                ASSERT_NE(f, nullptr);
                std::vector<Piece> want = expected_pieces(raw, size);
                char buf[256];
                int len = -1;
                for (const Piece& p : want) {
                    SCOPED_TRACE(::testing::Message() << "buffer " << bufsize << " size " << size
                                                      << " piece '" << p.text << "'");
                    ASSERT_TRUE(read_line(f, buf, size, &len));
                    EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), p.text);
                    EXPECT_EQ(buf[len], '\0');
                    EXPECT_EQ(ftell(f), p.end_offset);
                }
                EXPECT_FALSE(read_line(f, buf, size, &len));
                EXPECT_EQ(len, 0);
                fclose(f);
            }
        }
    }
}

// The raw reader keeps every byte (carriage returns too) and stops after a
// line feed or at the limit (taking the line feed that directly follows a
// full piece), whatever the stream's buffer size.
TEST(ReadRaw, PiecesKeepEveryByteAcrossBufferBoundaries) {
    const std::string raw("ab\r\ncd\rx\n\nabcd\nlong line without an end", 39);
    for (int bufsize : {0, 1, 3, 4096}) {
        for (size_t limit : {1, 4, 199}) {
            FILE* f = file_holding(raw, bufsize);
            ASSERT_NE(f, nullptr);
            size_t at = 0;
            char buf[256];
            while (at < raw.size()) {
                SCOPED_TRACE(::testing::Message()
                             << "buffer " << bufsize << " limit " << limit << " at " << at);
                size_t nl = raw.find('\n', at);
                size_t want = std::min(limit, (nl == std::string::npos ? raw.size() : nl + 1) - at);
                if (want == limit && raw[at + want - 1] != '\n' && at + want < raw.size() &&
                    raw[at + want] == '\n')
                    ++want;
                ASSERT_EQ(read_raw(f, buf, limit), want);
                EXPECT_EQ(std::string(buf, want), raw.substr(at, want));
                at += want;
                EXPECT_EQ(ftell(f), static_cast<long>(at));
            }
            EXPECT_EQ(read_raw(f, buf, limit), 0u);
            fclose(f);
        }
    }
}

TEST(ReadLine, SeekingBackRereadsTheSameLine) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("first\r\nsecond\nthird\n", f);
    rewind(f);
    char buf[64];
    const int piece = sizeof buf - 2;
    ASSERT_TRUE(read_line(f, buf, piece));
    long mark = ftell(f);
    ASSERT_TRUE(read_line(f, buf, piece));
    EXPECT_STREQ(buf, "second\n");
    fseek(f, mark, SEEK_SET);
    ASSERT_TRUE(read_line(f, buf, piece));
    EXPECT_STREQ(buf, "second\n");
    ASSERT_TRUE(read_line(f, buf, piece));
    EXPECT_STREQ(buf, "third\n");
    fclose(f);
}

// Pieces are copied straight into the stream's write buffer when they fit:
// pieces shorter and longer than the buffer, unbuffered and line-buffered
// streams, and writing after reading back (the stream changes from reading
// to writing) must leave exactly the bytes written, in order.
TEST(WriteText, PiecesOfEverySizeArriveInOrder) {
    for (int mode : {_IOFBF, _IOLBF, _IONBF}) {
        for (size_t bufsize : {size_t{1}, size_t{7}, size_t{64}, size_t{4096}}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " buffer " << bufsize);
            FILE* f = tmpfile();
            ASSERT_NE(f, nullptr);
            setvbuf(f, nullptr, mode, bufsize);
            std::string expected;
            for (int i = 0; i < 300; ++i) {
                std::string piece(static_cast<size_t>(i * 7 % 150),
                                  static_cast<char>('a' + i % 26));
                if (i % 5 == 0) piece += '\n';
                write_text(f, piece.data(), static_cast<int>(piece.size()));
                expected += piece;
                if (i == 150) {  // read some of it back, then write on at the end
                    rewind(f);
                    char head[16];
                    ASSERT_EQ(fread(head, 1, sizeof head, f), sizeof head);
                    EXPECT_EQ(std::string(head, sizeof head), expected.substr(0, sizeof head));
                    fseek(f, 0, SEEK_END);
                }
            }
            write_text(f, "x", 0);  // nothing
            rewind(f);
            std::string got(expected.size() + 1, '\0');
            got.resize(fread(got.data(), 1, got.size(), f));
            EXPECT_EQ(got, expected);
            fclose(f);
        }
    }
}

}  // namespace
}  // namespace tavoc
