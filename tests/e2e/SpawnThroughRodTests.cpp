// A rod drawn across the spawner: every ball appears inside it. The rod pushes them out at a
// plausible speed; none is thrown out of the level or through the rod.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/RefGOManager.h"
#include "support/GameTestContext.h"
#include "support/StrokeShapes.h"

namespace rc::test {
namespace {

class RodThroughSpawner : public ::testing::TestWithParam<float> {};

TEST_P(RodThroughSpawner, BallsSpawnedInsideTheRodLeaveItAtRollingSpeed) {
    GameTestContext ctx({.level = 0});
    ctx.Step();
    const float y = GetParam();  // the spawner sits at (-1.7, 3.9)
    ctx.DrawStroke(strokes::Polyline({{-3.0f, y}, {-0.5f, y}}), 1.0f / 180.0f);
    AllBallsManager* reg = ctx.Runner().GameState()->RGOM->AllBallsMgr.Get();
    ASSERT_NE(reg, nullptr);
    float fastest = 0.0f;
    ctx.SimulateUntil(
        [&] {
            for (const auto& ref : reg->AllBallMgrs)
                if (BallManager* b = ref.Get())
                    fastest = std::max(fastest, glm::length(b->GetBallVelocity()));
            return false;
        },
        6.0f);
    const auto round = ctx.Report()["rounds"].back();
    ASSERT_TRUE(round["rodRetained"].get<bool>());
    EXPECT_EQ(round["ballsSpawned"], 30);
    // Balls rolling off this rod into the cup reach about 14 units/s.
    EXPECT_LT(fastest, 18.0f);
    EXPECT_EQ(round["ballsFallen"], 0) << round.dump();
}

INSTANTIATE_TEST_SUITE_P(Level1, RodThroughSpawner, ::testing::Values(3.9f, 3.85f, 3.8f));

}  // namespace
}  // namespace rc::test
