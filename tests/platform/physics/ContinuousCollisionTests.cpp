#include "PhysicsTestWorld.h"

namespace rc::test {
namespace {

struct FastBallCase {
    float radius;
    float speed;
    int substeps;
};

class ContinuousCollisionTest : public PhysicsTestWorld,
                                public ::testing::WithParamInterface<FastBallCase> {};

// A small fast ball thrown at a thin wall must stop on its near side, whatever the sub-steps.
TEST_P(ContinuousCollisionTest, FastSmallBallDoesNotTunnelThroughAThinWall) {
    const FastBallCase c = GetParam();
    world.SetGravity(glm::vec3(0.0f));
    CreateStatic(ColliderShape::Box({0.01f, 3.0f, 3.0f}), {0.0f, 0.0f, 0.0f});  // 2 cm thick
    // Start far enough for several steps of flight, at offsets across the step grid.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        PhysicsBody* ball = CreateBall({-3.0f - 0.37f * i, 0.1f * i, 0.0f}, c.radius, 0.1f);
        ball->SetLinearVelocity({c.speed, 0.0f, 0.0f});
        float maxX = -100.0f;
        for (int step = 0; step < 40; ++step) {
            world.Step(kStep, c.substeps);
            maxX = std::max(maxX, ball->Position().x);
        }
        EXPECT_LT(maxX, 0.0f);
        EXPECT_LE(ball->LinearVelocity().x, 0.01f);  // stopped or bounced back
        DestroyWithColliders(ball);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, ContinuousCollisionTest,
                         ::testing::Values(FastBallCase{0.15f, 60.0f, 1}, FastBallCase{0.15f, 300.0f, 1},
                                           FastBallCase{0.15f, 300.0f, 4}, FastBallCase{0.5f, 500.0f, 1},
                                           FastBallCase{0.5f, 500.0f, 8}));

TEST_F(PhysicsTestWorld, FastFallingBallLandsOnAThinFloor) {
    CreateStatic(ColliderShape::Box({5.0f, 0.01f, 5.0f}), {0.0f, 0.0f, 0.0f});
    PhysicsBody* ball = CreateBall({0.0f, 20.0f, 0.0f}, 0.2f);
    ball->SetLinearVelocity({0.0f, -150.0f, 0.0f});
    const auto events = Simulate(2.0f);
    EXPECT_NEAR(ball->Position().y, 0.21f, 0.02f);
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace
}  // namespace rc::test
