/*
 * Drops a ball and a loose box into a kill box, which must take only the ball.
 */
#include <gtest/gtest.h>

#include "BallsWorld.h"

namespace rc::test {
namespace {

TEST(KillBox, RemovesBallsWithoutCountingThem) {
    BallsWorld w;
    BallCollectorManager* cup = w.AddCup(20, {3, -1.5f, 0}, {1, 0.5f, 1});
    w.AddKillBox({0, -1.5f, 0}, {2, 0.5f, 1});
    // The Ref turns false once the ball is destroyed, so it can be tested afterwards.
    Ref<BallManager> ball = w.Registry->SpawnPlayerBall({0, 0, 0});
    SceneObject* box = w.AddLooseBox({-0.5f, 0, 0}, {0.2f, 0.2f, 0.2f});
    w.Step(60);
    EXPECT_FALSE(ball);
    EXPECT_TRUE(w.Registry->AllBallMgrs.empty());
    EXPECT_EQ(cup->GetCollectBallCt(), 0);
    EXPECT_FALSE(box->IsDestroyed());
}

}  // namespace
}  // namespace rc::test
