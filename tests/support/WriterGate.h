#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/core/BackgroundWriter.h"

namespace rc::test {

/// Keeps a background writer busy, like a disk that does not answer, until Open() or the gate
/// goes. Jobs queued meanwhile wait behind it. Should a caller wait for the writer while the gate
/// is shut, the gate gives way after `limit` and TimedOut() says so (the test fails, not hangs).
class WriterGate {
public:
    explicit WriterGate(BackgroundWriter& writer, std::chrono::seconds limit = std::chrono::seconds(10))
        : state_(std::make_shared<State>()) {
        writer.Submit("", [s = state_, limit] {
            std::unique_lock lock(s->mutex);
            s->timedOut = !s->changed.wait_for(lock, limit, [&] { return s->open; });
        });
    }
    ~WriterGate() { Open(); }
    WriterGate(const WriterGate&) = delete;
    WriterGate& operator=(const WriterGate&) = delete;

    void Open() {
        {
            std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->changed.notify_all();
    }
    bool TimedOut() const {
        std::lock_guard lock(state_->mutex);
        return state_->timedOut;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        bool timedOut = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace rc::test
