#include "lsp/scheduler.h"

namespace tavoc::lsp {

Scheduler::Scheduler(std::chrono::milliseconds debounce,
                     std::function<bool(const std::atomic<bool>& cancel)> round)
    : debounce_(debounce), round_(std::move(round)) {
    thread_ = std::thread([this] { work(); });
}

Scheduler::~Scheduler() {
    stop();
}

void Scheduler::changed() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        due_ = std::chrono::steady_clock::now() + debounce_;
        pending_ = true;
        cancel_.store(true);
    }
    cv_.notify_all();
}

void Scheduler::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
        cancel_.store(true);
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Scheduler::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stopping_ || pending_; });
        if (stopping_) return;
        while (!stopping_ && std::chrono::steady_clock::now() < due_) cv_.wait_until(lock, due_);
        if (stopping_) return;
        pending_ = false;
        cancel_.store(false);
        lock.unlock();
        bool finished = round_(cancel_);
        lock.lock();
        // A cancelled round is followed by the one its canceller made due.
        if (!finished && !pending_ && !stopping_) {
            pending_ = true;
            due_ = std::chrono::steady_clock::now();
        }
    }
}

}  // namespace tavoc::lsp
