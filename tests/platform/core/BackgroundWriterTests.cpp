// The writer behind saved state: jobs in order, bursts coalesced, nothing left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/BackgroundWriter.h"
#include "support/WriterGate.h"

namespace rc {
namespace {

// What the jobs did, in the order they did it, from whichever thread.
struct Record {
    std::mutex mutex;
    std::vector<std::string> done;
    std::vector<std::thread::id> threads;
    std::function<void()> Job(std::string name) {
        return [this, name = std::move(name)] {
            std::lock_guard lock(mutex);
            done.push_back(name);
            threads.push_back(std::this_thread::get_id());
        };
    }
};

TEST(BackgroundWriter, RunsJobsInOrderOffTheCallersThreadAndAWaitingJobIsReplacedInItsPlace) {
    BackgroundWriter writer(SaveMode::Background);
    ASSERT_EQ(writer.Mode(), SaveMode::Background);
    Record r;
    test::WriterGate gate(writer);  // the disk is busy: everything below waits in line
    writer.Submit("prefs", r.Job("prefs 1"));
    writer.Submit("", r.Job("event 1"));
    writer.Submit("", [] { throw std::runtime_error("a job that throws is dropped"); });
    writer.Submit("prefs", r.Job("prefs 2"));  // replaces prefs 1, ahead of event 1
    writer.Submit("", r.Job("event 2"));
    writer.Submit("other", r.Job("other"));
    writer.Submit("", [job = r.Job("slow")] {  // Flush waits for the job under way too
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        job();
    });
    gate.Open();
    writer.Flush();
    EXPECT_EQ(r.done, (std::vector<std::string>{"prefs 2", "event 1", "event 2", "other", "slow"}));
    for (const auto& id : r.threads) EXPECT_NE(id, std::this_thread::get_id());

    writer.Submit("prefs", r.Job("prefs 3"));  // the one before has run: this one is new
    writer.Flush();
    EXPECT_EQ(r.done.back(), "prefs 3");
    EXPECT_FALSE(gate.TimedOut());
}

TEST(BackgroundWriter, SameThreadModeRunsEveryJobBeforeSubmitReturns) {
    BackgroundWriter writer(SaveMode::SameThread);
    Record r;
    writer.Submit("prefs", r.Job("prefs 1"));
    ASSERT_EQ(r.done.size(), 1u);
    writer.Submit("", [] { throw std::runtime_error("dropped"); });
    writer.Submit("prefs", r.Job("prefs 2"));
    EXPECT_EQ(r.done, (std::vector<std::string>{"prefs 1", "prefs 2"}));
    EXPECT_EQ(r.threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
}

TEST(BackgroundWriter, HeldWakesLetJobsWaitUntilReleasedOrFlushed) {
    BackgroundWriter writer(SaveMode::Background);
    Record r;
    auto done = [&] {
        std::lock_guard lock(r.mutex);
        return r.done.size();
    };
    writer.Submit("", r.Job("event"));
    writer.Flush();  // the writer is asleep now
    writer.HoldWakes();
    writer.Submit("prefs", r.Job("prefs 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(done(), 1u) << "the sleeping writer was not woken";
    writer.ReleaseWakes();
    writer.Flush();
    EXPECT_EQ(done(), 2u);

    writer.HoldWakes();
    writer.Submit("prefs", r.Job("prefs 2"));
    writer.Flush();  // wakes it regardless, and does not wait forever
    EXPECT_EQ(done(), 3u);
    writer.ReleaseWakes();
}

TEST(BackgroundWriter, ItsEndRunsEveryJobStillQueued) {
    Record r;
    {
        BackgroundWriter writer(SaveMode::Background);
        test::WriterGate gate(writer);
        for (int i = 0; i < 3; ++i) writer.Submit("", r.Job("event " + std::to_string(i)));
        writer.Submit("prefs", r.Job("prefs"));
        gate.Open();
    }
    EXPECT_EQ(r.done, (std::vector<std::string>{"event 0", "event 1", "event 2", "prefs"}));
}

TEST(BackgroundWriter, TheAfterJobHookFollowsEveryJobOnItsThreadBeforeFlushReturns) {
    for (SaveMode mode : {SaveMode::Background, SaveMode::SameThread}) {
        SCOPED_TRACE(mode == SaveMode::Background ? "background" : "same thread");
        BackgroundWriter writer(mode);
        Record r;
        writer.SetAfterJob(r.Job("after"));
        writer.Submit("prefs", r.Job("prefs"));
        writer.Submit("", [] { throw std::runtime_error("dropped"); });
        writer.Submit("", r.Job("event"));
        writer.Flush();
        EXPECT_EQ(r.done, (std::vector<std::string>{"prefs", "after", "after", "event", "after"}));
        for (size_t i = 1; i < r.threads.size(); ++i) EXPECT_EQ(r.threads[i], r.threads[0]);
    }
}

}  // namespace
}  // namespace rc
