#include <memory>

#include "PhysicsTestWorld.h"

namespace rc::test {
namespace {

enum class Wall { Box, Mesh };

struct FastBallCase {
    float radius;
    float speed;
    int substeps;
    Wall wall;
};

// A wall in the plane x = 0, 6 wide and tall: a 2 cm thick box, or two triangles with no thickness.
ColliderShape ThinWall(Wall wall) {
    if (wall == Wall::Box) return ColliderShape::Box({0.01f, 3.0f, 3.0f});
    auto mesh = std::make_shared<TriangleMeshData>();
    mesh->vertices = {{0, -3, -3}, {0, 3, -3}, {0, 3, 3}, {0, -3, 3}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    return ColliderShape::Mesh(mesh);
}

class ContinuousCollisionTest : public PhysicsTestWorld,
                                public ::testing::WithParamInterface<FastBallCase> {};

// A small fast ball thrown at a thin wall must stop on its near side, whatever the sub-steps.
TEST_P(ContinuousCollisionTest, FastSmallBallDoesNotTunnelThroughAThinWall) {
    const FastBallCase c = GetParam();
    world.SetGravity(glm::vec3(0.0f));
    CreateStatic(ThinWall(c.wall), {0.0f, 0.0f, 0.0f});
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

INSTANTIATE_TEST_SUITE_P(
    Speeds, ContinuousCollisionTest,
    ::testing::Values(FastBallCase{0.15f, 60.0f, 1, Wall::Box}, FastBallCase{0.15f, 300.0f, 1, Wall::Box},
                      FastBallCase{0.15f, 300.0f, 4, Wall::Box}, FastBallCase{0.5f, 500.0f, 1, Wall::Box},
                      FastBallCase{0.5f, 500.0f, 8, Wall::Box}, FastBallCase{0.1f, 15.0f, 1, Wall::Mesh},
                      FastBallCase{0.1f, 60.0f, 1, Wall::Mesh}, FastBallCase{0.15f, 300.0f, 4, Wall::Mesh}));

struct SphereTargetCase {
    bool moving;   // a dynamic ball at rest, or a static sphere
    float offset;  // of the ball's path from the target's centre, in swept radius plus target radius
};

class FastBallAtASphere : public PhysicsTestWorld, public ::testing::WithParamInterface<SphereTargetCase> {};

// A fast small ball aimed at a small sphere, straight or off its centre, is turned aside or
// back by it instead of flying through, from any point of the step grid.
TEST_P(FastBallAtASphere, IsDeflected) {
    const SphereTargetCase c = GetParam();
    constexpr float kBall = 0.1f, kTarget = 0.09f, kSpeed = 60.0f;
    world.SetGravity(glm::vec3(0.0f));
    const float y = c.offset * (0.9f * kBall + kTarget);  // the ball sweeps 0.9 of its radius
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        PhysicsBody* target = c.moving ? CreateBall({0.0f, 0.0f, 0.0f}, kTarget) : nullptr;
        PhysicsCollider* peg =
            c.moving ? nullptr : CreateStatic(ColliderShape::Sphere(kTarget), {0.0f, 0.0f, 0.0f});
        PhysicsBody* ball = CreateBall({-3.0f - 0.37f * i, y, 0.0f}, kBall, 0.1f);
        ball->SetLinearVelocity({kSpeed, 0.0f, 0.0f});
        for (int step = 0; step < 10; ++step) world.Step(kStep);
        const glm::vec3 v = ball->LinearVelocity();
        EXPECT_TRUE(v.x < 0.9f * kSpeed || std::abs(v.y) > 0.1f * kSpeed) << v.x << ", " << v.y;
        DestroyWithColliders(ball);
        if (target != nullptr) DestroyWithColliders(target);
        world.DestroyCollider(peg);
    }
}

INSTANTIATE_TEST_SUITE_P(Aims, FastBallAtASphere,
                         ::testing::Values(SphereTargetCase{false, 0.0f}, SphereTargetCase{false, 0.5f},
                                           SphereTargetCase{false, 0.9f}, SphereTargetCase{true, 0.0f},
                                           SphereTargetCase{true, 0.5f}, SphereTargetCase{true, 0.9f}));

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
