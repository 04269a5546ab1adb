#include "base/byte_pipe.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

namespace tavoc {

BytePipe::BytePipe(size_t block_size, size_t max_blocks)
    : block_size_(std::max<size_t>(block_size, 1)), max_blocks_(std::max<size_t>(max_blocks, 1)) {
    writing_.reserve(block_size_);
}

void BytePipe::push_block() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return reader_closed_ || full_.size() < max_blocks_; });
    if (reader_closed_) {
        writing_.clear();
        return;
    }
    std::string next;
    if (!spare_.empty()) {
        next = std::move(spare_.back());
        spare_.pop_back();
    }
    full_.push_back(std::move(writing_));
    lock.unlock();
    changed_.notify_all();
    writing_ = std::move(next);
    writing_.clear();
    writing_.reserve(block_size_);
}

void BytePipe::write(const char* bytes, size_t length) {
    if (writer_done_) return;
    while (length > 0) {
        size_t take = std::min(length, block_size_ - writing_.size());
        writing_.append(bytes, take);
        bytes += take;
        length -= take;
        if (writing_.size() >= block_size_) push_block();
    }
}

void BytePipe::close_writer() {
    if (writer_done_) return;
    writer_done_ = true;
    if (!writing_.empty()) push_block();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        writer_closed_ = true;
    }
    changed_.notify_all();
}

size_t BytePipe::read(char* bytes, size_t length) {
    if (length == 0) return 0;
    if (read_at_ >= reading_.size()) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (reading_.capacity() > 0) {
            reading_.clear();
            spare_.push_back(std::move(reading_));
            reading_ = std::string();
        }
        read_at_ = 0;
        changed_.wait(lock, [&] { return reader_closed_ || writer_closed_ || !full_.empty(); });
        if (reader_closed_ || full_.empty()) return 0;
        reading_ = std::move(full_.front());
        full_.pop_front();
        lock.unlock();
        changed_.notify_all();
    }
    size_t take = std::min(length, reading_.size() - read_at_);
    memcpy(bytes, reading_.data() + read_at_, take);
    read_at_ += take;
    return take;
}

void BytePipe::close_reader() {
    reading_.clear();
    read_at_ = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reader_closed_ = true;
        full_.clear();
        spare_.clear();
    }
    changed_.notify_all();
}

FILE* BytePipe::open_reader() {
#if defined(__GLIBC__)
    cookie_io_functions_t io{};
    io.read = [](void* pipe, char* bytes, size_t length) -> ssize_t {
        return static_cast<ssize_t>(static_cast<BytePipe*>(pipe)->read(bytes, length));
    };
    io.close = [](void* pipe) -> int {
        static_cast<BytePipe*>(pipe)->close_reader();
        return 0;
    };
    return fopencookie(this, "r", io);
#else
    return nullptr;
#endif
}

}  // namespace tavoc
