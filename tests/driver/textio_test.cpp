#include "driver/textio.h"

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

// What the reader must deliver: pieces of at most size - 1 characters, a
// line feed ending a piece, a carriage return directly before a line feed
// dropped, every other byte (NUL, a lone carriage return) kept.
std::vector<Piece> expected_pieces(const std::string& raw, int size) {
    std::vector<Piece> out;
    size_t i = 0;
    while (i < raw.size()) {
        std::string piece;
        while (static_cast<int>(piece.size()) < size - 1 && i < raw.size()) {
            char c = raw[i++];
            if (c == '\r' && i < raw.size() && raw[i] == '\n') {
                c = '\n';
                ++i;
            }
            piece += c;
            if (c == '\n') break;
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
    };
    // Stream buffers of 1, 3 and 4 bytes put every line end, and every
    // carriage return before a line feed, on a buffer boundary somewhere.
    for (const std::string& raw : inputs) {
        for (int bufsize : {0, 1, 3, 4, 4096}) {
            for (int size : {2, 3, 5, 9, 200}) {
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
// line feed or at the limit, whatever the stream's buffer size.
TEST(ReadRaw, PiecesKeepEveryByteAcrossBufferBoundaries) {
    const std::string raw("ab\r\ncd\rx\n\nlong line without an end", 34);
    for (int bufsize : {0, 1, 3, 4096}) {
        for (size_t limit : {1, 4, 200}) {
            FILE* f = file_holding(raw, bufsize);
            ASSERT_NE(f, nullptr);
            size_t at = 0;
            char buf[256];
            while (at < raw.size()) {
                SCOPED_TRACE(::testing::Message()
                             << "buffer " << bufsize << " limit " << limit << " at " << at);
                size_t nl = raw.find('\n', at);
                size_t want = std::min(limit, (nl == std::string::npos ? raw.size() : nl + 1) - at);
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
    ASSERT_TRUE(read_line(f, buf, sizeof buf));
    long mark = ftell(f);
    ASSERT_TRUE(read_line(f, buf, sizeof buf));
    EXPECT_STREQ(buf, "second\n");
    fseek(f, mark, SEEK_SET);
    ASSERT_TRUE(read_line(f, buf, sizeof buf));
    EXPECT_STREQ(buf, "second\n");
    ASSERT_TRUE(read_line(f, buf, sizeof buf));
    EXPECT_STREQ(buf, "third\n");
    fclose(f);
}

}  // namespace
}  // namespace tavoc
