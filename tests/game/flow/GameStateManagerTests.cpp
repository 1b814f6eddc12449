/*
 * Launches the game on temporary stores and checks what the first frame sets up: the launch
 * counter, the first round with its panels and start event, and the level name and HUD caption
 * made from the level index.
 */
#include <gtest/gtest.h>

#include "FlowTestKit.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/TextLabel.h"

namespace rc::test {
namespace {

TEST(Launch, CounterCountsEveryLaunch) {
    TempDir dir;
    for (int i = 1; i <= 10; ++i) {
        // The context closes at the end of each pass, so the next launch finds the count in the
        // shared directory and adds one.
        GameTestContext ctx({.userDir = dir.Path()});
        ctx.Step();
        EXPECT_EQ(ctx.Runner().GameState()->LaunchCount, i);
    }
    EXPECT_EQ(PrefStore::Open(QuietLog(), dir.Path()).GetInt("pp_launch_count", 0), 10);
}

TEST(Launch, FirstFrameStartsTheFirstRoundOnAFreshStore) {
    GameTestContext ctx;
    EXPECT_TRUE(ctx.Analytics().empty());  // nothing before the first frame
    ctx.Step();
    auto* gs = ctx.Runner().GameState();
    EXPECT_EQ(gs->GetGameState(), GameState::InGame);
    EXPECT_EQ(EventNames(ctx.Analytics()), (std::vector<std::string>{"game_started:Level_0001"}));
    EXPECT_EQ(gs->RGOM->LevelText->Text, "level : 1");
    EXPECT_EQ(ctx.GetEngine().Settings().targetFrameRate, 300);
    EXPECT_TRUE(gs->InGameUI->ActiveSelf());
    EXPECT_FALSE(gs->LevelCompleteUI->ActiveSelf());
    // One frame is enough to reach the drawing state, with no input.
    EXPECT_EQ(ctx.Runner().InGame()->GetInGameState(), InGameState::InGameDrawing);
}

TEST(Levels, NamesAndHudCaptionFollowTheIndex) {
    struct Case {
        int index;
        const char* name;
        const char* hud;
    } cases[] = {{0, "Level_0001", "level : 1"},
                 {12, "Level_0013", "level : 13"},
                 {41, "Level_0042", "level : 42"},
                 {123456, "Level_123457", "level : 123457"}};
    // Both texts show index + 1. The name pads to four digits and grows beyond them, as 123456
    // gives Level_123457; the caption is not padded.
    for (const auto& c : cases) {
        GameTestContext ctx({.level = c.index});
        ctx.Step();
        EXPECT_EQ(ctx.Runner().GameState()->GetLevelString(), c.name);
        EXPECT_EQ(ctx.Report()["hudText"], c.hud);
    }
}

}  // namespace
}  // namespace rc::test
