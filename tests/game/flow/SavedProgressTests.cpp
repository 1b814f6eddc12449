// The progress and launch count the game keeps between launches, read back as the game does.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <optional>

#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();

// pp_levels_cleared as it is in the file on disk right now, -1 when absent.
int StoredOnDisk(const std::filesystem::path& dir) {
    std::ifstream in(dir / "prefs.json");
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("ints")) return -1;
    return doc["ints"].value("pp_levels_cleared", -1);
}

void WinTheRound(GameTestContext& ctx) {
    ctx.Runner().InGame()->StartDropping();
    ctx.Runner().InGame()->GotoLevelComplete();
    ctx.SimulateUntil([&] { return ctx.Runner().GameState()->GetGameState() == GameState::LevelComplete; },
                      3.0f);
}

TEST(SavedProgress, OutOfRangeStoredValuesAreClampedWithALogLine) {
    struct Case {
        const char* name;
        std::optional<int> launches, cleared;  // as hand-edited into the file
        int launchCount;                       // this launch's count
        const char* hud;
        const char* level;
        int storedAfterWin;
        const char* logged;
    };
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
        EXPECT_EQ(PrefStore::Open(QuietLog(), dir.Path()).GetInt("pp_launch_count"), c.launchCount);
    }
}

TEST(SavedProgress, WinIsOnDiskBeforeItIsReported) {
    GameTestContext ctx;
    ctx.Step();
    // The event's time is taken as it is sent: look at the disk at that moment.
    std::vector<int> storedAtEvent;
    ctx.GetEngine().Analytics().SetClock([&] {
        storedAtEvent.push_back(StoredOnDisk(ctx.UserDir()));
        return int64_t{1714566896789};
    });
    WinTheRound(ctx);
    ASSERT_EQ(ctx.Analytics().back()["event"], "game_finished");
    ASSERT_EQ(storedAtEvent.size(), 1u);
    EXPECT_EQ(storedAtEvent[0], 1);
}

}  // namespace
}  // namespace rc::test
