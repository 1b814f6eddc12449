// Prefs and analytics written through a shared writer, on its thread or on the caller's.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/core/BackgroundWriter.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"
#include "support/FileSizeLimit.h"
#include "support/GameTestContext.h"
#include "support/WriterGate.h"

namespace rc {
namespace {

namespace fs = std::filesystem;

// pp_levels_cleared as the file on disk holds it now; -1 when absent.
int OnDisk(const fs::path& dir) {
    // Exceptions are off in this parse, so a missing or half-written file gives a discarded value
    // instead of throwing. That value is not an object and ends in the -1 return.
    std::ifstream in(dir / "prefs.json");
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("ints")) return -1;
    return doc["ints"].value("pp_levels_cleared", -1);
}

// Counts through the queue's own reader, so the tests need not know the line format.
size_t EventsOnDisk(const fs::path& dir) {
    return AnalyticsQueue::ReadFile(test::QuietLog(), dir / "analytics" / "events.jsonl").size();
}

// Each TEST_P here runs once per SaveMode, with its own log and directory built for that run.
class SavedStateWriter : public ::testing::TestWithParam<SaveMode> {
protected:
    Log log_{Log::kEchoNothing};
    test::TempDir tmp_;
    // Refers into tmp_, so it has to stay declared after it.
    const fs::path& dir_ = tmp_.Path();
};

// Covers both ways to the disk: an explicit Save or Flush, and the destruction of a store that
// still has work queued.
TEST_P(SavedStateWriter, EverythingIsOnDiskAfterAFlushAndWhenTheStoresGo) {
    auto writer = std::make_shared<BackgroundWriter>(GetParam());
    {
        PrefStore prefs = PrefStore::Open(log_, dir_, writer);
        AnalyticsQueue events = AnalyticsQueue::Open(log_, dir_, "v", 1, writer);
        // Prefs overwrite and events append, so 20 rounds must leave the single value 20 but 20
        // separate events.
        for (int i = 1; i <= 20; ++i) {
            prefs.SetInt("pp_levels_cleared", i);
            events.GameFinished(true, i, "Level_0001");
        }
        EXPECT_TRUE(prefs.Save());  // going to the background
        events.Flush();
        EXPECT_FALSE(prefs.Unsaved());
        EXPECT_EQ(OnDisk(dir_), 20);
        EXPECT_EQ(EventsOnDisk(dir_), 20u);

        // A clean quit, no flush asked for, while the disk is slow: each store waits for its own.
        writer->Submit("", [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
        // The write of 21 lines up behind the sleeping job. OnDisk is read right after the
        // moved-to store dies, so it sees 21 only if the destructor waited for that write.
        prefs.SetInt("pp_levels_cleared", 21);
        events.GameStarted("Level_0022");
        { PrefStore gone = std::move(prefs); }
        EXPECT_EQ(OnDisk(dir_), 21);
        // A second delay is needed because the first one had to finish before the prefs write
        // behind it could.
        writer->Submit("", [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
        // Event 22: twenty from the loop, one sent before the prefs store went, and this one.
        events.GameStarted("Level_0022");
        { AnalyticsQueue gone = std::move(events); }
        EXPECT_EQ(EventsOnDisk(dir_), 22u);
    }
    const auto all = AnalyticsQueue::ReadFile(test::QuietLog(), dir_ / "analytics" / "events.jsonl");
    ASSERT_EQ(all.size(), 22u);
    // seq counts from 1, so index 0 holds 1 and index 21 holds 22; a lost, repeated or reordered
    // event breaks the match.
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]["seq"], i + 1) << "in the order sent";
    // The streamed message is evaluated only when the check fails, and then the log has at least
    // one line, so back() is never called on an empty list.
    EXPECT_FALSE(log_.Contains("prefs")) << log_.Lines().back().text;
}

TEST_P(SavedStateWriter, FailedWritesAreLoggedOnceAndTriedAgain) {
    auto writer = std::make_shared<BackgroundWriter>(GetParam());
    PrefStore prefs = PrefStore::Open(log_, dir_, writer);
    AnalyticsQueue events = AnalyticsQueue::Open(log_, dir_, "v", 1, writer);
    prefs.SetInt("pp_levels_cleared", 1);
    // Puts a good file with the value 1 on disk, which the failed save below must leave intact.
    ASSERT_TRUE(prefs.Save());
    {
        // Makes writes fail as on a full disk until this block closes; the retry further down
        // depends on the limit being gone by then.
        test::FileSizeLimit full(8);
        prefs.SetInt("pp_levels_cleared", 2);
        prefs.SetInt("pp_launch_count", 3);
        for (int i = 0; i < 3; ++i) events.GameStarted("Level_0002");
        EXPECT_FALSE(prefs.Save());
        events.Flush();
    }
    // Each comparison adds 0 or 1 per log line. Several writes fail for each store, yet the sum
    // must be 2: one line from the prefs and one from the analytics.
    size_t said = 0;
    for (const auto& l : log_.Lines())
        said += l.text.find("could not save") != std::string::npos ||
                l.text.find("analytics: cannot write") != std::string::npos;
    EXPECT_EQ(said, 2u) << "one line for each file's run of failures";
    EXPECT_TRUE(prefs.Unsaved());
    EXPECT_EQ(OnDisk(dir_), 1);

    // No value is set again before this retry, so the 2 that reaches the disk is the one kept from
    // the failed save.
    EXPECT_TRUE(prefs.Save());
    events.Flush();
    EXPECT_TRUE(log_.Contains("failed attempts"));  // how many depends on how the writer coalesced them
    EXPECT_TRUE(log_.Contains("writing to"));
    EXPECT_EQ(OnDisk(dir_), 2);
    // The three events that could not be written were kept and then written once each, neither
    // dropped nor doubled.
    EXPECT_EQ(EventsOnDisk(dir_), 3u);
}

// The lambda turns the mode into the test name's suffix, which gtest requires to be unique and
// made of plain name characters.
INSTANTIATE_TEST_SUITE_P(Modes, SavedStateWriter,
                         ::testing::Values(SaveMode::Background, SaveMode::SameThread), [](const auto& info) {
                             return info.param == SaveMode::Background ? "Background" : "SameThread";
                         });

TEST(SavedStateBackgroundWriter, ChangesNeverWaitForABusyDiskAndABurstIsWrittenOnce) {
    test::TempDir tmp;
    auto writer = std::make_shared<BackgroundWriter>(SaveMode::Background);
    PrefStore prefs = PrefStore::Open(test::QuietLog(), tmp.Path(), writer);
    prefs.SetInt("pp_levels_cleared", 1);
    EXPECT_TRUE(prefs.Save());
    // Taken after the first save has finished, so the difference at the end counts the burst
    // alone.
    const int writesBefore = prefs.Writes();
    {
        // Holds the writer until the scope closes. A SetInt that waited for the disk would be
        // stuck behind the gate until it timed out, which is what TimedOut reports.
        test::WriterGate gate(*writer);  // the disk is busy with something else
        for (int i = 2; i <= 50; ++i) prefs.SetInt("pp_levels_cleared", i);
        EXPECT_EQ(prefs.GetInt("pp_levels_cleared"), 50);
        EXPECT_TRUE(prefs.Unsaved());
        EXPECT_EQ(OnDisk(tmp.Path()), 1) << "nothing is written while the disk is busy";
        EXPECT_FALSE(gate.TimedOut()) << "a change waited for the disk";
    }
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(OnDisk(tmp.Path()), 50);
    EXPECT_EQ(prefs.Writes(), writesBefore + 1) << "49 changes while busy, one file written";
}

TEST(SavedStateBackgroundWriter, EventsQueueBehindTheProgressSavedBeforeThem) {
    test::TempDir tmp;
    auto writer = std::make_shared<BackgroundWriter>(SaveMode::Background);
    PrefStore prefs = PrefStore::Open(test::QuietLog(), tmp.Path(), writer);
    AnalyticsQueue events = AnalyticsQueue::Open(test::QuietLog(), tmp.Path(), "v", 1, writer);
    // Neither start value can come from a correct run: OnDisk gives -1 or a stored number, and
    // only six events are sent. A probe that never ran therefore shows up as a failure.
    int progressSeen = -2;
    size_t eventsSeen = 99;
    {
        test::WriterGate gate(*writer);
        events.GameStarted("Level_0004");  // in line before the save; later events must not join it
        // Queues a save by itself, with no call to Save. The writer's line is now the first event,
        // this save, the probe, then the five later events; had those joined the first write, the
        // probe would count 6 instead of 1.
        prefs.SetInt("pp_levels_cleared", 4);
        // Runs on the writer between the save and the event's line.
        writer->Submit("", [&] {
            progressSeen = OnDisk(tmp.Path());
            eventsSeen = EventsOnDisk(tmp.Path());
        });
        for (int i = 0; i < 5; ++i) events.GameFinished(true, 0, "Level_0004");
        EXPECT_EQ(events.SentThisRun().size(), 6u) << "sent at once, written later";
        EXPECT_EQ(EventsOnDisk(tmp.Path()), 0u);
        EXPECT_FALSE(gate.TimedOut());
    }
    // The last events are queued behind the probe, so once this returns the probe has run and its
    // two results can be read from this thread.
    events.Flush();
    EXPECT_EQ(progressSeen, 4);
    EXPECT_EQ(eventsSeen, 1u) << "only the event sent before the save";
    EXPECT_EQ(EventsOnDisk(tmp.Path()), 6u);
}

}  // namespace
}  // namespace rc
