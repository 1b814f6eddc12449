// The progress and launch count the game keeps between launches, read back as the game does.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>

#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"
#include "support/GameTestContext.h"
#include "support/WriterGate.h"

namespace rc::test {
namespace {

// Stored counts are plain ints, so adding one to this value would overflow; the cases below sit
// right on that edge.
constexpr int kMax = std::numeric_limits<int>::max();

// pp_levels_cleared as it is in the file on disk right now, -1 when absent.
int StoredOnDisk(const std::filesystem::path& dir) {
    // Reads the file directly instead of going through PrefStore, so values still waiting for the
    // writer are not seen.
    std::ifstream in(dir / "prefs.json");
    // Parsing runs with exceptions off. A missing or incomplete file gives a discarded value,
    // which is not an object and so ends as -1 below.
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("ints")) return -1;
    return doc["ints"].value("pp_levels_cleared", -1);
}

// Same order as the game needs it: dropping first, then completion, then frames until the delayed
// completed state arrives, for 3 s at most.
void WinTheRound(GameTestContext& ctx) {
    ctx.Runner().InGame()->StartDropping();
    ctx.Runner().InGame()->GotoLevelComplete();
    ctx.SimulateUntil([&] { return ctx.Runner().GameState()->GetGameState() == GameState::LevelComplete; },
                      3.0f);
}

// Edits the stored numbers, launches the game, wins once and reads everything back. Bad values
// must neither stop the launch nor overflow, and each leaves a line in the log.
TEST(SavedProgress, OutOfRangeStoredValuesAreClampedWithALogLine) {
    struct Case {
        const char* name;
        // An empty optional leaves the key out of the file, as on a first launch.
        std::optional<int> launches, cleared;  // as hand-edited into the file
        int launchCount;                       // this launch's count
        const char* hud;
        const char* level;
        int storedAfterWin;
        const char* logged;
    };
    // Negative values count as 0: launches of -5 become 1 with this launch, and a level of -6
    // starts at level 1 and stores 1 after the win. At the largest int the stored count stays put,
    // while the level shown is one more, 2147483648, which no longer fits an int and must be
    // worked out in a wider type.
    const std::vector<Case> cases = {
        {"launches at the largest int",
         kMax,
         {},
         kMax,
         "level : 1",
         "Level_0001",
         1,
         "pp_launch_count is at its largest"},
        {"negative launches", -5, {}, 1, "level : 1", "Level_0001", 1, "pp_launch_count -5 is out of range"},
        {"negative level", {}, -6, 1, "level : 1", "Level_0001", 1, "pp_levels_cleared -6 is out of range"},
        {"level at the largest int",
         {},
         kMax,
         1,
         "level : 2147483648",
         "Level_2147483648",
         kMax,
         "largest value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        {
            // The scope ends this store before the game opens the same directory, so the launch
            // starts from the edited file.
            PrefStore p = PrefStore::Open(QuietLog(), dir.Path());
            if (c.launches) p.SetInt("pp_launch_count", *c.launches);
            if (c.cleared) p.SetInt("pp_levels_cleared", *c.cleared);
        }
        GameTestContext ctx({.userDir = dir.Path()});
        ctx.Step();
        EXPECT_EQ(ctx.Runner().GameState()->LaunchCount, c.launchCount);
        EXPECT_EQ(ctx.Report()["hudText"], c.hud);
        EXPECT_EQ(ctx.Runner().GameState()->GetLevelString(), c.level);
        WinTheRound(ctx);
        EXPECT_EQ(StoredOnDisk(dir.Path()), c.storedAfterWin);
        EXPECT_TRUE(ctx.GetLog().Contains(c.logged));
        // The launch count is saved back already corrected, so the next launch does not meet the
        // bad value again.
        EXPECT_EQ(PrefStore::Open(QuietLog(), dir.Path()).GetInt("pp_launch_count"), c.launchCount);
    }
}

// The win must be handed to the writer before its event is sent, or a stop between the two could
// report a win that was never saved. Both saving modes are held to this order.
TEST(SavedProgress, WinIsOnDiskBeforeItIsReported) {
    for (SaveMode mode : {SaveMode::SameThread, SaveMode::Background}) {
        SCOPED_TRACE(mode == SaveMode::Background ? "background writer" : "same thread");
        // Declared outside the block because the writer's job refers to it and may run as late as
        // the engine's end.
        std::vector<int> storedAtEvent;
        {
            GameTestContext ctx({.saving = mode});
            ctx.Step();
            // The event's time is taken as it is sent: look at the disk when the writer gets to
            // it, which on the same thread is that moment.
            BackgroundWriter& writer = ctx.GetEngine().SaveWriter();
            const std::filesystem::path dir = ctx.UserDir();
            // Installed after the first Step, so the start event has already passed and the finish
            // is the one event that takes its time here.
            ctx.GetEngine().Analytics().SetClock([&] {
                // The job reads the disk when its turn comes. In the background mode it sees 1
                // because the save was submitted ahead of it. The directory is captured by value,
                // so the job does not depend on a local variable.
                writer.Submit("", [&storedAtEvent, dir] { storedAtEvent.push_back(StoredOnDisk(dir)); });
                return int64_t{1714566896789};
            });
            WinTheRound(ctx);
            ASSERT_EQ(ctx.Analytics().back()["event"], "game_finished");
            // Lets a background writer finish the jobs before the block ends.
            ctx.GetEngine().FlushSavedState();
        }
        ASSERT_EQ(storedAtEvent.size(), 1u);
        EXPECT_EQ(storedAtEvent[0], 1);
    }
}

// Goes through three moments: a blocked writer during a win, a flush as for going to the
// background, and the engine's end with work still waiting.
TEST(SavedProgress, TheWinDoesNotWaitForABusyDiskAndGoingToTheBackgroundOrQuittingSavesIt) {
    TempDir dir;
    const auto eventsFile = dir.Path() / "analytics" / "events.jsonl";
    {
        GameTestContext ctx({.userDir = dir.Path(), .saving = SaveMode::Background});
        ctx.Step();
        // Puts the start event on disk first, so that the counts below have a fixed base of one.
        ctx.GetEngine().FlushSavedState();
        ASSERT_EQ(AnalyticsQueue::ReadFile(QuietLog(), eventsFile).size(), 1u);
        {
            // Holds the writer until the end of this block. It has to be released before the flush
            // below, which waits for the writer.
            WriterGate gate(ctx.GetEngine().SaveWriter());
            WinTheRound(ctx);
            // Half a second of further frames gives any hidden wait for the disk a chance to show
            // up as a timeout of the gate.
            ctx.Simulate(0.5f);
            EXPECT_EQ(ctx.Runner().GameState()->GetGameState(), GameState::LevelComplete);
            EXPECT_FALSE(gate.TimedOut()) << "a frame waited for the disk";
            EXPECT_EQ(StoredOnDisk(dir.Path()), -1) << "the disk was busy all along";
            EXPECT_EQ(AnalyticsQueue::ReadFile(QuietLog(), eventsFile).size(), 1u);
        }
        ctx.GetEngine().FlushSavedState();  // going to the background
        EXPECT_EQ(StoredOnDisk(dir.Path()), 1);
        EXPECT_EQ(AnalyticsQueue::ReadFile(QuietLog(), eventsFile).size(), 2u);

        // A slow disk when the game quits: the engine's end waits for it.
        ctx.GetEngine().SaveWriter().Submit(
            "", [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
        // The start of the second level and the volume below are left unflushed on purpose:
        // closing this block destroys the engine, which must write both after the slow job.
        ASSERT_TRUE(ctx.Press("OnNextLevelButtonPressed"));
        ctx.GetEngine().Prefs().SetFloat("music_volume", 0.25f);
    }
    EXPECT_EQ(StoredOnDisk(dir.Path()), 1);
    EXPECT_EQ(PrefStore::Open(QuietLog(), dir.Path()).GetFloat("music_volume"), 0.25f);
    const auto events = AnalyticsQueue::ReadFile(QuietLog(), eventsFile);
    // Guards the indexed reads below. The three events are the first start, the finish and the
    // second start, each stored once.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1]["event"], "game_finished");
    EXPECT_EQ(events[2]["event"], "game_started");
    EXPECT_EQ(events[2]["level"], "Level_0002");
}

}  // namespace
}  // namespace rc::test
