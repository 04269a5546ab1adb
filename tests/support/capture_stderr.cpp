/*
 * Points the standard error descriptor at a temporary file; the first text() call, or else the
 * destructor, restores it and collects what was written.
 */
#include "support/capture_stderr.h"

#include <unistd.h>

namespace tavoc::test {

CaptureStderr::CaptureStderr() {
    // Output buffered earlier must leave before the switch, or it would land in the capture.
    fflush(stderr);
    file_ = tmpfile();
    saved_fd_ = dup(STDERR_FILENO);
    if (file_) dup2(fileno(file_), STDERR_FILENO);
}

CaptureStderr::~CaptureStderr() {
    text();
}

std::string CaptureStderr::text() {
    if (done_) return text_;
    done_ = true;
    fflush(stderr);
    if (saved_fd_ >= 0) {
        dup2(saved_fd_, STDERR_FILENO);
        close(saved_fd_);
    }
    if (file_) {
        rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
        fclose(file_);
    }
    return text_;
}

}  // namespace tavoc::test
