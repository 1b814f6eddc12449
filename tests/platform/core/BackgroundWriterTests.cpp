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

// Spin until the job count reaches `n` or `seconds` pass; the count reached.
size_t WaitForJobs(Record& r, size_t n, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        {
            std::lock_guard lock(r.mutex);
            if (r.done.size() >= n || std::chrono::steady_clock::now() > end) return r.done.size();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(BackgroundWriter, APollingWriterFindsJobsByItselfAndFlushOrALongIdleStillWakeIt) {
    using std::chrono::milliseconds;
    {
        // Submit does not wake it: with a long poll the job waits, until Flush asks for it.
        BackgroundWriter writer(SaveMode::Background);
        writer.PollEvery(std::chrono::seconds(30));
        std::this_thread::sleep_for(milliseconds(20));  // it takes up its poll
        Record r;
        writer.Submit("prefs", r.Job("prefs"));
        EXPECT_EQ(WaitForJobs(r, 1, 0.1), 0u) << "Submit woke a polling writer";
        writer.Flush();
        EXPECT_EQ(WaitForJobs(r, 1, 0.0), 1u);
    }
    {
        // Its own look finds the job soon, without any call.
        BackgroundWriter writer(SaveMode::Background);
        writer.PollEvery(milliseconds(10));
        Record r;
        writer.Submit("prefs", r.Job("prefs 1"));
        writer.Submit("", r.Job("event"));
        EXPECT_EQ(WaitForJobs(r, 2, 5.0), 2u);
        EXPECT_EQ(r.done, (std::vector<std::string>{"prefs 1", "event"}));
    }
    {
        // Idle past its limit it sleeps, and the next job wakes it.
        BackgroundWriter writer(SaveMode::Background);
        writer.PollEvery(std::chrono::seconds(30), milliseconds(0));
        Record r;
        std::this_thread::sleep_for(milliseconds(20));  // long enough to fall asleep
        writer.Submit("prefs", r.Job("prefs"));
        EXPECT_EQ(WaitForJobs(r, 1, 5.0), 1u) << "a sleeping writer was not woken";
    }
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
