// Test support: collects what is written to standard error while alive.
#pragma once

#include <cstdio>
#include <string>

namespace tavoc::test {

class CaptureStderr {
  public:
    CaptureStderr();
    ~CaptureStderr();
    CaptureStderr(const CaptureStderr&) = delete;
    CaptureStderr& operator=(const CaptureStderr&) = delete;
    // Stops capturing and returns the text.
    std::string text();

  private:
    int saved_fd_ = -1;
    FILE* file_ = nullptr;
    bool done_ = false;
    std::string text_;
};

}  // namespace tavoc::test
