// The bounded pipe between the preparation chain and pass 1: bytes arrive
// whole and in order through blocks much smaller than the text, and either
// end may stop early without the other waiting for ever.
#include "base/byte_pipe.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tavoc {
namespace {

// A text of lines of varying length, with NUL bytes and carriage returns.
std::string sample_text(size_t lines) {
    std::string s;
    for (size_t i = 0; i < lines; ++i) {
        s += "line " + std::to_string(i) + std::string(i % 37, 'x');
        if (i % 101 == 0) s += std::string(1, '\0') + "\r";
        s += '\n';
    }
    return s;
}

TEST(BytePipe, StreamReadsWhatWasWrittenInOrder) {
    const std::string text = sample_text(3000);
    for (size_t block : {1, 7, 4096}) {
        SCOPED_TRACE(block);
        BytePipe pipe(block, 2);
        std::thread writer([&] {
            // Writes of every size, some larger than a block.
            for (size_t at = 0, n = 1; at < text.size(); at += n, n = n % 9000 + 13)
                pipe.write(text.data() + at, std::min(n, text.size() - at));
            pipe.close_writer();
        });
        FILE* in = pipe.open_reader();
        ASSERT_NE(in, nullptr);
        std::string got;
        char buf[300];
        for (size_t n; (n = fread(buf, 1, sizeof buf, in)) > 0;) got.append(buf, n);
        fclose(in);
        writer.join();
        EXPECT_EQ(got, text);
    }
}

TEST(BytePipe, WriterRunsOnAfterTheReaderStops) {
    BytePipe pipe(16, 1);
    std::thread writer([&] {
        const std::string text = sample_text(5000);
        pipe.write(text.data(), text.size());
        pipe.close_writer();
    });
    char buf[10];
    EXPECT_EQ(pipe.read(buf, sizeof buf), sizeof buf);
    pipe.close_reader();
    writer.join();  // would wait for ever for room in the pipe
    EXPECT_EQ(pipe.read(buf, sizeof buf), 0u);
}

TEST(BytePipe, ReaderEndsWhenTheWriterCloses) {
    BytePipe pipe(64, 4);
    std::thread writer([&] {
        pipe.write("abc", 3);
        pipe.close_writer();
        pipe.close_writer();
        pipe.write("dropped", 7);
    });
    char buf[10];
    std::string got;
    for (size_t n; (n = pipe.read(buf, sizeof buf)) > 0;) got.append(buf, n);
    writer.join();
    EXPECT_EQ(got, "abc");
}

}  // namespace
}  // namespace tavoc
