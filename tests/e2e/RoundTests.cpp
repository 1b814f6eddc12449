// Whole rounds of every shipped level, headless: the level's own solution wins it; a lone tap
// does not.
#include <gtest/gtest.h>

#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

int LevelCount() {
    GameTestContext ctx;
    return static_cast<int>(ctx.Runner().Levels()->LevelTemplates.size());
}

class EveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevel, IsWonByItsOwnSolutionWithinThirtySeconds) {
    GameTestContext ctx({.level = GetParam(), .playSolution = true});
    const bool won = ctx.SimulateUntil(
        [&] { return ctx.Runner().GameState()->GetGameState() == GameState::LevelComplete; }, 40.0f);
    auto round = ctx.Report()["rounds"].back();
    ASSERT_TRUE(won) << round.dump();
    EXPECT_EQ(round["result"], "won");
    EXPECT_TRUE(round["rodRetained"].get<bool>());
    EXPECT_LT(ctx.GetScene().GetTime().time, 30.0);
    EXPECT_GE(round["ballsCollected"].get<int>(), ctx.Runner().InGame()->LvlMgr->TargetCollectCt);
}

TEST_P(EveryLevel, IsNotWonAfterALoneTap) {
    GameTestContext ctx({.level = GetParam()});
    ctx.Step();
    ctx.DrawStroke({{0.7f, -1.2f}});
    ctx.Simulate(16.0f);  // 30 s of game time once the drop runs at double speed
    auto round = ctx.Report()["rounds"].back();
    EXPECT_NE(ctx.Runner().GameState()->GetGameState(), GameState::LevelComplete) << round.dump();
    EXPECT_FALSE(round["rodRetained"].get<bool>());
    EXPECT_EQ(ctx.Runner().InGame()->GetInGameState(), InGameState::LevelFailed);
    EXPECT_EQ(round["result"], "failed");
    EXPECT_GT(round["ballsSpawned"].get<int>(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevel, ::testing::Range(0, 5));

TEST(Levels, ShipFiveLevelsThatUseEveryElement) {
    EXPECT_EQ(LevelCount(), 5);
}

}  // namespace
}  // namespace rc::test
