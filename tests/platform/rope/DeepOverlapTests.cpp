// A rod that appears through a ball (drawn across it, then activated) pushes the ball out at a
// plausible speed instead of throwing it across the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "RopeTestWorld.h"

namespace rc::test {
namespace {

// Overlap as a fraction of the contact distance, rope sub-steps per step, and Bullet steps per
// step (0: one per sub-step; 1: the rope carries the ball through the sub-steps in between).
class DeepOverlap : public ::testing::TestWithParam<std::tuple<float, int, int>> {};

TEST_P(DeepOverlap, BallLeavesTheRodSlowlyAndEndsOnTop) {
    const auto [depth, substeps, bodySteps] = GetParam();
    RopeTestWorld t;
    t.Physics().SetBodySteps(bodySteps);
    // A level rod of the game's make: radius 0.08, 8 particles per unit, pinned at both ends.
    std::vector<glm::vec3> pts;
    for (int i = 0; i <= 32; ++i) pts.emplace_back(-4.0f + 0.25f * static_cast<float>(i), 0.0f, 0.0f);
    auto bp = RopeTestWorld::MakeBlueprint<RodBlueprint>(pts, 8.0f, 0.08f);
    const ActorId rod = t.Rope().CreateActor(ActorKind::Rod);
    t.Rope().SetBlueprint(rod, bp);
    t.Pin(rod, 0, true);
    t.Pin(rod, static_cast<int>(bp->Groups().size()) - 1, true);
    const float ballRadius = 0.12f, contact = 0.08f + ballRadius;
    PhysicsBody* ball = t.CreateBall({0.3f, contact * (1.0f - depth), 0.0f}, ballRadius, 1.0f);

    float fastest = 0.0f, lowest = 1e30f;
    t.Simulate(1.5f, substeps, [&] {
        fastest = std::max(fastest, glm::length(ball->LinearVelocity()));
        lowest = std::min(lowest, ball->CenterOfMass().y);
    });
    // Resting on a rod the ball is still; pushing it out may take a few units per second (it
    // may also roll off sideways, squeezed out between neighbouring segments).
    EXPECT_LT(fastest, 4.0f);
    EXPECT_GT(lowest, 0.0f) << "pushed through the rod";
    EXPECT_NEAR(ball->CenterOfMass().y, contact, 0.02f) << "resting on top";
    EXPECT_LT(std::abs(ball->LinearVelocity().y), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepOverlap,
                         ::testing::Combine(::testing::Values(0.1f, 0.5f, 0.9f), ::testing::Values(1, 8),
                                            ::testing::Values(0, 1)));

}  // namespace
}  // namespace rc::test
