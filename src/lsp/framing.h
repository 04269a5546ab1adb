// Message framing of the language server protocol: a header of
// "Name: value" lines ended by an empty line, with Content-Length giving the
// size of the JSON body that follows.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace tavoc::lsp {

// The largest body accepted; a larger one is skipped unread.
inline constexpr size_t kMaxBody = 64u << 20;

enum class ReadStatus {
    message,  // `body` holds one message
    bad,      // the header or the body was unusable; `problem` says why, reading can go on
    end,      // end of the input (possibly inside a message)
};

// Reads one message. A header without a usable Content-Length is skipped up
// to its empty line; a body above kMaxBody is read past and dropped.
ReadStatus read_message(FILE* in, std::string& body, std::string& problem);

// Writes whole messages; safe to share between threads.
class MessageWriter {
  public:
    explicit MessageWriter(FILE* out) : out_(out) {}
    // False once the output has failed (the client is gone).
    bool write(const std::string& body);

  private:
    FILE* out_;
    std::mutex mutex_;
    bool failed_ = false;
};

}  // namespace tavoc::lsp
