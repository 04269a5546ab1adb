// Positions, the byte mapping of source text, URIs and message framing.
#include "lsp/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lsp/framing.h"

namespace tavoc::lsp {
namespace {

// Checks the text layer under the language server: converting client text to single bytes, mapping
// between offsets and line positions, translating file URIs, and reading and writing framed
// messages. The conversion gives one byte per UTF-16 unit, so a column counted in such units can
// index the converted text directly. The framing tests run the real reader and writer over
// in-memory streams, with the helper frames turning a byte stream into a list of bodies and
// problems.
TEST(LspText, ClientTextMapsToOneBytePerUtf16Unit) {
    struct Case {
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"var1 = 5", "var1 = 5"},
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},  // é: Latin-1 byte
        {"\xE2\x82\xAC"
         "5",
         "?5"},  // €: one UTF-16 unit, one '?'
        {"\xF0\x9F\x98\x80"
         "x",
         "??x"},  // emoji: a surrogate pair, two '?'
        {"\xFF"
         "a",
         "\xFF"
         "a"},                     // no UTF-8: the byte itself
        {"\xC0\xAF", "\xC0\xAF"},  // overlong form: bytes kept
        {"\xE2\x82", "\xE2\x82"},  // cut sequence
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_to_latin1(c.utf8), c.bytes) << c.utf8;
    EXPECT_EQ(latin1_to_utf8("\xE9"
                             "a\xFF"),
              "\xC3\xA9"
              "a\xC3\xBF");
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // Each of the 256 byte values must survive the trip to UTF-8 and back, including zero and
    // those from 0x80 up, which take two bytes in UTF-8.
    EXPECT_EQ(utf8_to_latin1(latin1_to_utf8(all)), all);
}

TEST(LspText, LineIndexMapsPositionsAndClampsOutsiders) {
    // Lines start at offsets 0, 4, 7 and 8, and the text is 12 bytes long. The third line is
    // empty, so any column on it maps to offset 7.
    LineIndex idx("ab\r\ncd\n\nlast");
    EXPECT_EQ(idx.line_count(), 4);
    EXPECT_EQ(idx.offset({0, 1}), 1u);
    EXPECT_EQ(idx.offset({0, 9}), 2u);  // past the line's end: before its "\r\n"
    EXPECT_EQ(idx.offset({1, 0}), 4u);
    EXPECT_EQ(idx.offset({2, 3}), 7u);
    EXPECT_EQ(idx.offset({3, 4}), 12u);
    // A line past the last one gives the end of the text, while negative values give its start.
    EXPECT_EQ(idx.offset({9, 0}), 12u);
    EXPECT_EQ(idx.offset({-1, -5}), 0u);
    EXPECT_EQ(idx.position(5), (Position{1, 1}));
    EXPECT_EQ(idx.position(3), (Position{0, 2}));  // inside the line break
    EXPECT_EQ(idx.position(999), (Position{3, 4}));
    LineIndex empty("");
    EXPECT_EQ(empty.line_count(), 1);
    EXPECT_EQ(empty.offset({5, 5}), 0u);
}

TEST(LspText, FileUrisRoundTrip) {
    EXPECT_EQ(uri_to_path("file:///work/a%20b/prog.hll"), "/work/a b/prog.hll");
    EXPECT_EQ(uri_to_path("file://localhost/x/./y/../z.hll"), "/x/z.hll");
    EXPECT_EQ(uri_to_path("untitled:Untitled-1"), "");
    // An encoded zero byte makes the whole URI unusable and gives an empty path, whereas the
    // malformed escape in the next check is kept literally.
    EXPECT_EQ(uri_to_path("file:///a%00b"), "");
    EXPECT_EQ(uri_to_path("file:///bad%zz"), "/bad%zz");
    // The path byte 0xE9 is escaped as it stands, not first turned into UTF-8, so it becomes the
    // single escape %E9.
    EXPECT_EQ(path_to_uri("/work/a b/\xE9.hll"), "file:///work/a%20b/%E9.hll");
    EXPECT_EQ(uri_to_path(path_to_uri("/w/#odd?name%.hll")), "/w/#odd?name%.hll");
    EXPECT_EQ(join_path("/w/src", "../inc/a.hll"), "/w/inc/a.hll");
    EXPECT_EQ(join_path("/w", "/abs.hll"), "/abs.hll");
    EXPECT_EQ(parent_dir("/w/a.hll"), "/w");
}

// Runs read_message over a byte stream and collects what it gives.
std::vector<std::string> frames(const std::string& input) {
    // fmemopen takes a writable pointer and reads from that memory directly, so the copy has to
    // live until the stream is closed.
    std::string copy = input;
    FILE* f = fmemopen(copy.data(), copy.size(), "r");
    std::vector<std::string> out;
    std::string body, problem;
    // The bound ends the test even if the reader never reports the end of the input.
    for (int guard = 0; guard < 100; ++guard) {
        ReadStatus s = read_message(f, body, problem);
        if (s == ReadStatus::end) break;
        out.push_back(s == ReadStatus::message ? body : "bad: " + problem);
    }
    fclose(f);
    return out;
}

TEST(LspFraming, ReadsMessagesAndRecoversFromBadHeaders) {
    EXPECT_EQ(frames("Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]"),
              (std::vector<std::string>{"{}", "[1]"}));
    // Other fields, any case, bare "\n" line ends, blank lines between messages.
    EXPECT_EQ(
        frames("content-type: x\ncontent-length:  4 \n\nnull\r\n\r\nContent-Length: 1\r\n\r\n1"),
        (std::vector<std::string>{"null", "1"}));
    // After a bad header the reader goes on behind its blank line, so the next message still
    // arrives.
    EXPECT_EQ(frames("Content-Length: abc\r\n\r\nContent-Length: 2\r\n\r\n{}"),
              (std::vector<std::string>{"bad: invalid Content-Length: abc", "{}"}));
    EXPECT_EQ(frames("X: 1\r\n\r\nContent-Length: 2\r\n\r\n{}"),
              (std::vector<std::string>{"bad: header without Content-Length", "{}"}));
    // Twenty nines exceed the largest unsigned 64-bit value, about 1.8e19; the length must be
    // refused, not wrapped to a smaller one.
    EXPECT_EQ(frames("Content-Length: 99999999999999999999\r\n\r\n"),
              (std::vector<std::string>{"bad: invalid Content-Length: 99999999999999999999"}));
    // Cut short: no message, just the end.
    EXPECT_TRUE(frames("Content-Length: 10\r\n\r\n{}").empty());
    EXPECT_TRUE(frames("Content-Len").empty());
    EXPECT_TRUE(frames("").empty());
    // A huge header line is consumed without being kept.
    EXPECT_EQ(frames(std::string(100000, 'x') + "\r\nContent-Length: 2\r\n\r\n{}"),
              (std::vector<std::string>{"{}"}));
}

TEST(LspFraming, SkipsABodyAboveTheLimit) {
    // The body is one byte over the limit and really present. The reader must consume exactly that
    // many bytes, or the header after it would not be found.
    std::string big = "Content-Length: " + std::to_string(kMaxBody + 1) + "\r\n\r\n" +
                      std::string(kMaxBody + 1, ' ') + "Content-Length: 2\r\n\r\n{}";
    std::vector<std::string> got = frames(big);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].find("too large"), std::string::npos);
    EXPECT_EQ(got[1], "{}");
}

TEST(LspFraming, WriterFramesAndReportsAClosedOutput) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    MessageWriter w(f);
    EXPECT_TRUE(w.write("{\"a\":1}"));
    // The buffer and size of a memory stream are only valid after a flush or close, and the buffer
    // must be freed by the caller.
    fflush(f);
    EXPECT_EQ(std::string(buf, size), "Content-Length: 7\r\n\r\n{\"a\":1}");
    fclose(f);
    free(buf);
    // This Linux device opens normally but fails each write for lack of space. Two bytes would sit
    // unnoticed in the stdio buffer, so write can only return false here if the data is pushed out
    // before it returns.
    FILE* full = fopen("/dev/full", "w");
    if (full) {
        MessageWriter dead(full);
        EXPECT_FALSE(dead.write("{}"));
        EXPECT_FALSE(dead.write("{}"));
        fclose(full);
    }
}

}  // namespace
}  // namespace tavoc::lsp
