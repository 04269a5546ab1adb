// When the server compiles: a round is due a short moment after the last
// change; a change while a round runs cancels it (through the compile API's
// cancel flag) and makes a new one due, so that only the newest texts are
// compiled to the end and published.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tavoc::lsp {

class Scheduler {
  public:
    // `round` runs on the scheduler's thread; it returns false when it was
    // cancelled (and is then run again).
    Scheduler(std::chrono::milliseconds debounce,
              std::function<bool(const std::atomic<bool>& cancel)> round);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Something changed: a running round is cancelled, a new one is due
    // after the debounce.
    void changed();
    // Ends the thread (a running round is cancelled).
    void stop();

  private:
    void work();
    std::chrono::milliseconds debounce_;
    std::function<bool(const std::atomic<bool>&)> round_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::chrono::steady_clock::time_point due_;
    bool pending_ = false;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

}  // namespace tavoc::lsp
