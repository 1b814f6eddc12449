#include "../physics/PhysicsTestWorld.h"
#include "platform/rope/BodyCoupling.h"

namespace rc::test {
namespace {

// Two couplings using the same bodies in turn: each keeps one state per body, found again on
// every later use, and a new sub-step starts afresh.
TEST_F(PhysicsTestWorld, CouplingsSharingBodiesKeepOneStatePerBody) {
    PhysicsBody* a = CreateBall({0.0f, 5.0f, 0.0f});
    PhysicsBody* b = CreateBall({3.0f, 5.0f, 0.0f});
    BodyCoupling first, second;
    first.Begin(kStep);
    second.Begin(kStep);
    EXPECT_EQ(first.Acquire(a), 0);
    EXPECT_EQ(second.Acquire(b), 0);
    EXPECT_EQ(second.Acquire(a), 1);
    EXPECT_EQ(first.Acquire(b), 1);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(first.Acquire(a), 0);
        EXPECT_EQ(second.Acquire(a), 1);
        EXPECT_EQ(first.Acquire(b), 1);
        EXPECT_EQ(second.Acquire(b), 0);
    }
    EXPECT_NEAR(first.Position(1).x, 3.0f, 1e-5f);
    EXPECT_NEAR(second.Position(1).x, 0.0f, 1e-5f);

    first.Begin(kStep);
    EXPECT_EQ(first.Acquire(b), 0);
    EXPECT_EQ(first.Acquire(a), 1);
    EXPECT_EQ(second.Acquire(b), 0);
}

}  // namespace
}  // namespace rc::test
