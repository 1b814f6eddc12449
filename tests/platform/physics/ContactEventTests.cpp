#include <cmath>

#include "PhysicsTestWorld.h"

namespace rc::test {
namespace {

using ContactEventTest = PhysicsTestWorld;

class CollisionEnterTest : public PhysicsTestWorld, public ::testing::WithParamInterface<int> {};

TEST_P(CollisionEnterTest, ReportedOnceWithImpactData) {
    PhysicsCollider* floor = CreateFloor();
    PhysicsBody* ball = CreateBall({0.0f, 2.5f, 0.0f}, 0.5f);
    PhysicsCollider* sphere = ball->Colliders()[0];
    const auto events = Simulate(3.0f, GetParam());  // falls 2 m and comes to rest
    ASSERT_EQ(events.size(), 1u);
    const ContactEvent& e = events[0];
    EXPECT_EQ(e.kind, ContactKind::CollisionEnter);
    ASSERT_EQ(CountBetween(events, ContactKind::CollisionEnter, floor, sphere), 1);
    // Normal from b toward a; relative velocity a minus b, just before the impact.
    const float sign = e.a == sphere ? 1.0f : -1.0f;
    EXPECT_NEAR(sign * e.normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(sign * e.relativeVelocity.y, -std::sqrt(2.0f * 9.81f * 2.0f), 0.35f);
    EXPECT_NEAR(e.point.y, 0.0f, 0.05f);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Substeps, CollisionEnterTest, ::testing::Values(1, 4));

TEST_F(ContactEventTest, BouncingBallEntersOncePerLanding) {
    // While the ball leaves the floor its contact lingers a little: that is no new entry.
    PhysicsCollider* floor = CreateFloor();
    floor->SetBounciness(0.8f);
    PhysicsBody* ball = CreateBall({0.0f, 2.0f, 0.0f}, 0.3f);
    ball->Colliders()[0]->SetBounciness(0.8f);
    int bounces = 0, enters = 0;
    float vy = 0.0f;
    for (int i = 0; i < 300; ++i) {
        world.Step(kStep, 2);
        for (const ContactEvent& e : world.Events()) {
            ASSERT_EQ(CountBetween({e}, ContactKind::CollisionEnter, floor, ball->Colliders()[0]), 1);
            EXPECT_LT(glm::dot(e.relativeVelocity, e.normal), 0.0f) << "an entry approaches, step " << i;
            ++enters;
        }
        if (vy < -0.3f && ball->LinearVelocity().y > 0.1f) ++bounces;
        vy = ball->LinearVelocity().y;
    }
    EXPECT_GE(bounces, 3);
    EXPECT_GE(enters, bounces);
    EXPECT_LE(enters, bounces + 1);  // the last landing may be too slow to bounce
}

TEST_F(ContactEventTest, TriggerEntryIsReportedOnceAndDoesNotPush) {
    PhysicsCollider* trigger = CreateStatic(ColliderShape::Box({2.0f, 0.5f, 2.0f}), {0.0f, 0.0f, 0.0f}, true);
    PhysicsBody* ball = CreateBall({0.0f, 2.0f, 0.0f}, 0.25f);
    const auto events = Simulate(1.5f, 2);  // falls into, through and out of the trigger
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ContactKind::TriggerEnter);
    EXPECT_EQ(events[0].a, trigger);  // the trigger first, the entering collider second
    EXPECT_EQ(events[0].b, ball->Colliders()[0]);
    EXPECT_LT(ball->Position().y, -5.0f);
    EXPECT_NEAR(ball->LinearVelocity().y, -9.81f * 1.5f, 0.05f);
}

TEST_F(ContactEventTest, TriggerRidingOnABodyReportsAgainstStaticsButNotItsOwnBody) {
    PhysicsCollider* floor = CreateFloor();
    PhysicsBody* ball = CreateBall({0.0f, 3.0f, 0.0f}, 0.5f);
    ColliderDesc sensor;
    sensor.shape = ColliderShape::Sphere(1.5f);
    sensor.isTrigger = true;
    PhysicsCollider* halo = world.CreateCollider(sensor, ball);
    const auto events = Simulate(2.0f);
    EXPECT_EQ(CountBetween(events, ContactKind::TriggerEnter, halo, floor), 1);
    EXPECT_EQ(CountBetween(events, ContactKind::CollisionEnter, ball->Colliders()[0], floor), 1);
    EXPECT_EQ(CountBetween(events, ContactKind::TriggerEnter, halo, ball->Colliders()[0]), 0);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);  // the halo does not hold the ball up
    // The halo entered before the ball touched: it is larger.
    EXPECT_EQ(events[0].kind, ContactKind::TriggerEnter);
}

TEST_F(ContactEventTest, PairsWithoutAMovingBodyReportNothing) {
    // Static trigger over a static collider, and a kinematic body sliding across a static one.
    CreateFloor();
    CreateStatic(ColliderShape::Box({1.0f, 1.0f, 1.0f}), {0.0f, 0.0f, 0.0f}, true);
    BodyDesc d;
    d.type = BodyType::Kinematic;
    d.position = {-3.0f, 0.0f, 0.0f};
    PhysicsBody* slider = world.CreateBody(d);
    ColliderDesc c;
    c.shape = ColliderShape::Box({0.5f, 0.5f, 0.5f});
    world.CreateCollider(c, slider);
    std::vector<ContactEvent> events;
    for (int i = 0; i < 30; ++i) {
        slider->MoveKinematic({-3.0f + 0.1f * i, 0.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        world.Step(kStep);
        events.insert(events.end(), world.Events().begin(), world.Events().end());
    }
    // The only entry: the kinematic body reaching the static trigger.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ContactKind::TriggerEnter);
    EXPECT_EQ(events[0].b, slider->Colliders()[0]);
}

// Checks, inside the step, that none of this step's events are visible yet.
struct EventPeek : SubstepListener {
    PhysicsWorld* world = nullptr;
    int calls = 0;
    size_t seen = 0;
    void OnSubstep(float) override {
        ++calls;
        seen += world->Events().size();
    }
};

TEST_F(ContactEventTest, EventsArePublishedAfterTheStepAndSurviveTheirHandlers) {
    PhysicsCollider* trigger = CreateStatic(ColliderShape::Sphere(1.0f), {0.0f, 0.0f, 0.0f}, true);
    PhysicsBody* a = CreateBall({-0.5f, 1.4f, 0.0f}, 0.3f);
    PhysicsBody* b = CreateBall({0.5f, 1.4f, 0.0f}, 0.3f);
    EventPeek peek;
    peek.world = &world;
    world.AddSubstepListener(&peek);
    std::vector<ContactEvent> events;
    while (events.empty() && peek.calls < 400) {
        world.Step(kStep, 4);
        events = world.Events();
    }
    EXPECT_EQ(peek.seen, 0u);
    ASSERT_EQ(events.size(), 2u);  // both balls reach the trigger in the same step

    // A handler destroys the second ball while the events are being delivered.
    PhysicsCollider* second = b->Colliders()[0];
    world.DestroyCollider(second);
    EXPECT_EQ(world.Events().size(), 2u);
    int nulls = 0;
    for (const ContactEvent& e : world.Events()) {
        EXPECT_EQ(e.a, trigger);
        if (e.b == nullptr)
            ++nulls;
        else
            EXPECT_EQ(e.b, a->Colliders()[0]);
    }
    EXPECT_EQ(nulls, 1);
    world.RemoveSubstepListener(&peek);

    // Disabling and re-enabling a collider while it overlaps reports the entry again.
    world.Step(kStep);
    EXPECT_TRUE(world.Events().empty());
    a->Colliders()[0]->SetEnabled(false);
    world.Step(kStep);
    a->Colliders()[0]->SetEnabled(true);
    world.Step(kStep);
    ASSERT_EQ(world.Events().size(), 1u);
    EXPECT_EQ(world.Events()[0].b, a->Colliders()[0]);
}

TEST_F(ContactEventTest, EventNamesTheChildColliderThatTouched) {
    // A body with two boxes: only the lower one, off the frame's origin, reaches the floor.
    PhysicsCollider* floor = CreateFloor();
    BodyDesc d;
    d.position = {0.0f, 1.0f, 0.0f};
    PhysicsBody* body = world.CreateBody(d);
    ColliderDesc box;
    box.shape = ColliderShape::Box({0.5f, 0.5f, 0.5f});
    box.position = {0.0f, 2.0f, 0.0f};
    PhysicsCollider* upper = world.CreateCollider(box, body);
    box.position = {0.0f, 0.0f, 0.0f};
    PhysicsCollider* lower = world.CreateCollider(box, body);
    const auto events = Simulate(2.0f);
    EXPECT_EQ(CountBetween(events, ContactKind::CollisionEnter, lower, floor), 1);
    EXPECT_EQ(CountBetween(events, ContactKind::CollisionEnter, upper, floor), 0);
    EXPECT_NEAR(lower->WorldCenter().y, 0.5f, 0.02f);
}

TEST_F(ContactEventTest, LayerMatrixDecidesWhatCollides) {
    PhysicsCollider* floor = CreateFloor(0.0f, 2);
    PhysicsBody* ball = CreateBall({0.0f, 1.0f, 0.0f}, 0.5f, 1.0f, 1);
    world.SetLayerCollision(1, 2, false);
    auto events = Simulate(0.5f);
    EXPECT_TRUE(events.empty());
    EXPECT_LT(ball->Position().y, 0.0f);  // fell through

    ball->SetPose({0.0f, 1.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    ball->SetLinearVelocity(glm::vec3(0.0f));
    world.SetLayerCollision(1, 2, true);
    events = Simulate(1.0f);
    EXPECT_EQ(CountBetween(events, ContactKind::CollisionEnter, ball->Colliders()[0], floor), 1);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);

    // Moving the ball to a layer that ignores the floor lets it drop.
    world.SetLayerCollision(3, 2, false);
    ball->Colliders()[0]->SetLayer(3);
    Simulate(0.5f);
    EXPECT_LT(ball->Position().y, 0.0f);
}

}  // namespace
}  // namespace rc::test
