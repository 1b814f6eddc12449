#include "platform/core/BackgroundWriter.h"

#include <algorithm>

namespace rc {

BackgroundWriter::BackgroundWriter(SaveMode mode) : mode_(kThreadsAvailable ? mode : SaveMode::SameThread) {
    if (mode_ == SaveMode::Background) thread_ = std::thread([this] { Loop(); });
}

BackgroundWriter::~BackgroundWriter() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();  // the loop empties the queue before it ends
}

void BackgroundWriter::RunJob(const std::function<void()>& job) {
    try {
        job();
    } catch (...) {
        // A job reports its own failures; one that throws anyway must not end the writer.
    }
}

void BackgroundWriter::Submit(const std::string& key, std::function<void()> job) {
    if (mode_ == SaveMode::SameThread) {
        RunJob(job);
        if (afterJob_) RunJob(afterJob_);
        return;
    }
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // A writer that is busy or already has work looks at the queue again by itself: the
        // frame then saves the cost of waking it.
        wake = queue_.empty() && !busy_;
        if (wake && holding_) {
            wakeHeld_ = true;
            wake = false;
        }
        auto waiting = key.empty() ? queue_.end()
                                   : std::find_if(queue_.begin(), queue_.end(),
                                                  [&](const Job& j) { return j.key == key; });
        if (waiting != queue_.end())
            waiting->run = std::move(job);
        else
            queue_.push_back({key, std::move(job)});
    }
    if (wake) wake_.notify_one();
}

void BackgroundWriter::Flush() {
    if (mode_ == SaveMode::SameThread) return;
    std::unique_lock lock(mutex_);
    if (wakeHeld_) {
        wakeHeld_ = false;
        wake_.notify_one();
    }
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void BackgroundWriter::HoldWakes() {
    if (mode_ == SaveMode::SameThread) return;
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void BackgroundWriter::ReleaseWakes() {
    if (mode_ == SaveMode::SameThread) return;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
        wake = wakeHeld_;
        wakeHeld_ = false;
    }
    if (wake) wake_.notify_one();
}

void BackgroundWriter::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to write
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        RunJob(job.run);
        job.run = nullptr;  // whatever the job holds goes before the writer reports idle
        if (afterJob_) RunJob(afterJob_);
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

}  // namespace rc
