// A bounded pipe of bytes between two threads: one writes, the other reads,
// and no more than a fixed number of blocks is ever held between them, so a
// text of any size passes through in flat memory. The writer waits while the
// pipe is full; the reader waits while it is empty.
//
// Either end may give up early: after the reader is closed, what is written
// is dropped (the writer runs on without waiting); after the writer is
// closed, the reader gets what was written and then the end.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tavoc {

class BytePipe {
  public:
    explicit BytePipe(size_t block_size = 64 * 1024, size_t max_blocks = 8);
    BytePipe(const BytePipe&) = delete;
    BytePipe& operator=(const BytePipe&) = delete;

    // --- the writer's thread -------------------------------------------------
    void write(const char* bytes, size_t length);
    // The end of the bytes (what is still held goes to the reader). Closing
    // again does nothing.
    void close_writer();

    // --- the reader's thread -------------------------------------------------
    // Up to `length` bytes into `bytes`; 0 only at the end.
    size_t read(char* bytes, size_t length);
    // The reader wants no more.
    void close_reader();
    // A read-only stream over the reader's side (null when the platform has
    // none); closing it closes the reader. Read it on the reader's thread.
    FILE* open_reader();

  private:
    // Hands the writer's block to the reader, waiting for room.
    void push_block();

    const size_t block_size_;
    const size_t max_blocks_;
    // Owned by the writer's thread.
    std::string writing_;
    bool writer_done_ = false;
    // Owned by the reader's thread.
    std::string reading_;
    size_t read_at_ = 0;
    // Shared, under the mutex.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> full_;
    std::vector<std::string> spare_;  // emptied blocks for the writer to reuse
    bool writer_closed_ = false;
    bool reader_closed_ = false;
};

}  // namespace tavoc
