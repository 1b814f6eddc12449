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
        // A writer that is busy, already has work or looks by itself finds the job without a
        // wake: the caller then saves the cost of waking it.
        wake = queue_.empty() && !busy_ && sleeping_;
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
    if (queue_.empty() && !busy_) return;
    wake_.notify_one();  // a polling writer would otherwise start only on its next look
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void BackgroundWriter::PollEvery(std::chrono::milliseconds interval, std::chrono::milliseconds idleLimit) {
    if (mode_ == SaveMode::SameThread) return;
    {
        std::lock_guard lock(mutex_);
        pollInterval_ = interval;
        pollIdleLimit_ = idleLimit;
        sleeping_ = false;  // the wake below gets it looking; a job queued meanwhile needs no other
    }
    wake_.notify_one();  // a sleeping writer starts looking now
}

void BackgroundWriter::Loop() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    Clock::time_point lastJob = Clock::now();
    for (;;) {
        if (queue_.empty() && !stop_) {
            if (pollInterval_.count() > 0 && Clock::now() - lastJob < pollIdleLimit_) {
                wake_.wait_for(lock, pollInterval_);
            } else {
                sleeping_ = true;  // Submit wakes it
                wake_.wait(lock);
                sleeping_ = false;
            }
            continue;  // woken, timed out or spurious: look at the queue again
        }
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
        lastJob = Clock::now();
        idle_.notify_all();
    }
}

}  // namespace rc
