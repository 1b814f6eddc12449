#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rc {

/// How saved state reaches the disk.
enum class SaveMode {
    Background,  ///< on a writer thread: a frame never waits for the disk
    SameThread,  ///< at once, on the caller's thread (builds without threads, tests that read mid-run)
};

/// Runs disk jobs (saving prefs, appending analytics) one at a time, in the order they were
/// queued, on a writer thread of its own or at once on the caller's thread.
///
/// A job queued under a key that still waits to run replaces the waiting one and keeps its place
/// in line, so a burst of changes is written once. Jobs that share a writer keep their order:
/// progress queued before an event reaches the disk before it. Jobs never throw (one that does
/// is dropped). The writer's end runs every job still queued.
class BackgroundWriter {
public:
    /// True when this build can run a writer thread; without, every writer runs jobs at once.
    static constexpr bool kThreadsAvailable =
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        false;
#else
        true;
#endif
    /// Background where the build has threads.
    static constexpr SaveMode kDefaultMode = kThreadsAvailable ? SaveMode::Background : SaveMode::SameThread;

    explicit BackgroundWriter(SaveMode mode = kDefaultMode);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    /// The mode it runs in (SameThread when asked for Background in a build without threads).
    SaveMode Mode() const {
        return mode_;
    }

    /// Queue a job; in SameThread mode it runs before this returns. A non-empty key replaces a job
    /// of the same key that has not started yet.
    void Submit(const std::string& key, std::function<void()> job);
    /// Wait until every job queued so far has run.
    void Flush();
    /// Run `hook` after every job, on the thread that ran the job (the web build hands the
    /// written files to the browser's storage from here). Set it before the first Submit.
    void SetAfterJob(std::function<void()> hook) {
        afterJob_ = std::move(hook);
    }
    /// From now on the writer looks for jobs by itself every `interval` and Submit does not wake
    /// it: waking a sleeping thread costs the caller tens of microseconds on some systems, more
    /// than a whole frame's game logic, and a frame that saves should not pay it. A job then waits
    /// at most `interval` before it starts. After `idleLimit` without a job the writer sleeps
    /// until one comes (that one wakes it), so an idle game does not tick. Flush wakes it
    /// regardless. A zero interval goes back to waking on every job.
    void PollEvery(std::chrono::milliseconds interval,
                   std::chrono::milliseconds idleLimit = std::chrono::minutes(1));

private:
    struct Job {
        std::string key;
        std::function<void()> run;
    };

    void Loop();
    static void RunJob(const std::function<void()>& job);

    SaveMode mode_;
    std::function<void()> afterJob_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a job came in, or the writer ends
    std::condition_variable idle_;  // a job finished
    std::deque<Job> queue_;
    bool busy_ = false;      // the writer thread is running a job
    bool sleeping_ = false;  // the writer waits for a wake, not on its poll timer
    std::chrono::milliseconds pollInterval_{0};
    std::chrono::milliseconds pollIdleLimit_{0};
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace rc
