#include <cmath>

#include "PhysicsTestWorld.h"

namespace rc::test {
namespace {

class PhysicsBodyTest : public PhysicsTestWorld {
protected:
    // A ball floating in space (no gravity), so velocity changes come from what the test does.
    PhysicsBody* FloatingBall(float mass = 2.0f, glm::vec3 at = {0.0f, 10.0f, 0.0f}) {
        PhysicsBody* b = CreateBall(at, 0.5f, mass);
        b->SetUseGravity(false);
        return b;
    }
};

TEST_F(PhysicsBodyTest, AddForceAccumulatesOverFramesAndIsClearedByTheStep) {
    for (int substeps : {1, 4}) {
        SCOPED_TRACE(substeps);
        PhysicsBody* b = FloatingBall(2.0f);
        // Two frames call AddForce before one physics step.
        b->AddForce({3.0f, 0.0f, 0.0f});
        b->AddForce({5.0f, 2.0f, 0.0f});
        EXPECT_EQ(b->PendingForce(), glm::vec3(8.0f, 2.0f, 0.0f));
        EXPECT_EQ(b->LinearVelocity(), glm::vec3(0.0f));  // nothing happens before the step
        world.Step(kStep, substeps);
        const glm::vec3 expected = glm::vec3(8.0f, 2.0f, 0.0f) / 2.0f * kStep;
        EXPECT_NEAR(b->LinearVelocity().x, expected.x, 1e-5f);
        EXPECT_NEAR(b->LinearVelocity().y, expected.y, 1e-5f);
        EXPECT_EQ(b->PendingForce(), glm::vec3(0.0f));
        world.Step(kStep, substeps);  // cleared: no further change
        EXPECT_NEAR(b->LinearVelocity().x, expected.x, 1e-5f);
        EXPECT_NEAR(b->LinearVelocity().y, expected.y, 1e-5f);
        DestroyWithColliders(b);
    }
}

TEST_F(PhysicsBodyTest, ForceModes) {
    PhysicsBody* b = FloatingBall(2.0f);
    b->AddForce({1.0f, 0.0f, 0.0f}, ForceMode::Impulse);         // dv = 0.5
    b->AddForce({0.0f, 1.0f, 0.0f}, ForceMode::VelocityChange);  // dv = 1
    b->AddForce({0.0f, 0.0f, 10.0f}, ForceMode::Acceleration);   // dv = 10 * dt
    world.Step(kStep, 2);
    EXPECT_NEAR(b->LinearVelocity().x, 0.5f, 1e-5f);
    EXPECT_NEAR(b->LinearVelocity().y, 1.0f, 1e-5f);
    EXPECT_NEAR(b->LinearVelocity().z, 10.0f * kStep, 1e-5f);
}

TEST_F(PhysicsBodyTest, DragDecaysVelocityByTheGameEngineRule) {
    // Per step: v *= 1 / (1 + drag * dt), whatever the sub-step count.
    for (int substeps : {1, 3, 8}) {
        SCOPED_TRACE(substeps);
        PhysicsBody* b = FloatingBall();
        b->SetDrag(2.0f);
        b->SetAngularDrag(5.0f);
        b->SetLinearVelocity({10.0f, 0.0f, 0.0f});
        b->SetAngularVelocity({0.0f, 0.0f, 4.0f});
        float v = 10.0f, w = 4.0f;
        for (int i = 0; i < 10; ++i) {
            world.Step(kStep, substeps);
            v /= 1.0f + 2.0f * kStep;
            w /= 1.0f + 5.0f * kStep;
        }
        EXPECT_NEAR(b->LinearVelocity().x, v, 1e-4f);
        EXPECT_NEAR(b->AngularVelocity().z, w, 1e-4f);
        DestroyWithColliders(b);
    }
}

TEST_F(PhysicsBodyTest, GravityFlag) {
    PhysicsBody* falling = CreateBall({0.0f, 10.0f, 0.0f});
    PhysicsBody* floating = FloatingBall(1.0f, {5.0f, 10.0f, 0.0f});
    Simulate(0.5f);
    EXPECT_NEAR(falling->LinearVelocity().y, -9.81f * 0.5f, 1e-3f);
    EXPECT_EQ(floating->LinearVelocity(), glm::vec3(0.0f));
    EXPECT_EQ(floating->Position(), glm::vec3(5.0f, 10.0f, 0.0f));
}

TEST_F(PhysicsBodyTest, FrozenAxesHoldUnderForcesContactsAndDirectSets) {
    // A ball that keeps z and turns about z only, knocked by a tilted static box.
    CreateFloor();
    ColliderDesc ramp;
    ramp.shape = ColliderShape::Box({1.0f, 1.0f, 1.0f});
    ramp.position = {1.2f, 0.8f, 0.4f};
    ramp.rotation = glm::angleAxis(0.6f, glm::normalize(glm::vec3(1.0f, 1.0f, 0.3f)));
    world.CreateCollider(ramp);
    PhysicsBody* ball = CreateBall({0.0f, 2.0f, 0.0f}, 0.5f);
    ball->SetFrozenPosition(kAxisZ);
    ball->SetFrozenRotation(kAxisX | kAxisY);
    ball->SetLinearVelocity({3.0f, 0.0f, 7.0f});
    EXPECT_EQ(ball->LinearVelocity().z, 0.0f);
    ball->SetAngularVelocity({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(ball->AngularVelocity(), glm::vec3(0.0f, 0.0f, 3.0f));
    for (int i = 0; i < 100; ++i) {
        ball->AddForce({0.0f, 0.0f, 50.0f});
        ball->AddTorque({5.0f, 5.0f, 0.0f});
        world.Step(kStep, 2);
        ASSERT_EQ(ball->Position().z, 0.0f) << "step " << i;
        ASSERT_EQ(ball->AngularVelocity().x, 0.0f);
        ASSERT_EQ(ball->AngularVelocity().y, 0.0f);
    }
    // Turning about z only leaves the z axis in place.
    const glm::vec3 axis = ball->Rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(axis.z, 1.0f, 1e-4f);
    EXPECT_GT(glm::length(glm::vec2(ball->Position().x, ball->Position().y) - glm::vec2(0.0f, 2.0f)), 0.5f);
}

// Fewer Bullet steps than sub-steps: each Bullet step spans a run of whole sub-steps (8 in 3:
// 2, 3, 3), the listeners still run once per sub-step, and they are told how far the bodies
// stand ahead of them.
TEST_F(PhysicsBodyTest, BulletStepsSpanRunsOfSubstepsAheadOfTheListeners) {
    BodyDesc d;
    d.type = BodyType::Kinematic;
    PhysicsBody* mover = world.CreateBody(d);
    ColliderDesc c;
    c.shape = ColliderShape::Box({0.5f, 0.5f, 0.5f});
    world.CreateCollider(c, mover);
    struct Recorder : SubstepListener {
        PhysicsWorld* world = nullptr;
        PhysicsBody* body = nullptr;
        std::vector<float> x, lead, elapsed;
        void OnSubstep(float) override {
            x.push_back(body->Position().x);
            lead.push_back(world->BodyLead());
            elapsed.push_back(world->BodyElapsed());
        }
    } recorder;
    recorder.world = &world;
    recorder.body = mover;
    world.AddSubstepListener(&recorder);
    world.SetBodySteps(3);
    mover->MoveKinematic({0.8f, 0.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    world.Step(kStep, 8);
    world.RemoveSubstepListener(&recorder);

    const float h = kStep / 8.0f;
    const int runEnd[8] = {2, 2, 5, 5, 5, 8, 8, 8};
    const int runStart[8] = {0, 0, 2, 2, 2, 5, 5, 5};
    ASSERT_EQ(recorder.x.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(recorder.x[i], 0.1f * static_cast<float>(runEnd[i]), 1e-5f);
        EXPECT_NEAR(recorder.lead[i], h * static_cast<float>(runEnd[i] - i - 1), 1e-7f);
        EXPECT_NEAR(recorder.elapsed[i], h * static_cast<float>(i + 1 - runStart[i]), 1e-7f);
    }
    EXPECT_EQ(world.BodyLead(), 0.0f);
}

// A kinematic body reaches its target in equal parts per Bullet step, and the listeners, taking
// its velocity times BodyLead() off the pose, see it move by equal parts per sub-step, whether
// Bullet steps once per sub-step (0), once per step (1) or in between (2).
TEST_F(PhysicsBodyTest, KinematicBodyFollowsItsTargetSmoothlyAndPushes) {
    for (int bodySteps : {0, 1, 2}) {
        SCOPED_TRACE(bodySteps);
        world.SetBodySteps(bodySteps);
        BodyDesc d;
        d.type = BodyType::Kinematic;
        d.position = {0.0f, 0.5f, 0.0f};
        PhysicsBody* pusher = world.CreateBody(d);
        ColliderDesc c;
        c.shape = ColliderShape::Box({0.5f, 0.5f, 0.5f});
        world.CreateCollider(c, pusher);

        struct Recorder : SubstepListener {
            PhysicsWorld* world = nullptr;
            PhysicsBody* body = nullptr;
            std::vector<float> x, seenX, seenAngle, steps;
            void OnSubstep(float h) override {
                const float lead = world->BodyLead();
                x.push_back(body->Position().x);
                seenX.push_back(body->Position().x - body->LinearVelocity().x * lead);
                seenAngle.push_back(glm::angle(body->Rotation()) - body->AngularVelocity().y * lead);
                steps.push_back(h);
            }
        } recorder;
        recorder.world = &world;
        recorder.body = pusher;
        world.AddSubstepListener(&recorder);
        pusher->MoveKinematic({0.4f, 0.5f, 0.0f}, glm::angleAxis(0.2f, glm::vec3(0.0f, 1.0f, 0.0f)));
        world.Step(kStep, 4);
        world.RemoveSubstepListener(&recorder);
        // The sub-step that ends each Bullet step's run of sub-steps.
        const int runEnd[3][4] = {{1, 2, 3, 4}, {4, 4, 4, 4}, {2, 2, 4, 4}};
        ASSERT_EQ(recorder.x.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(recorder.x[i], 0.1f * static_cast<float>(runEnd[bodySteps][i]), 1e-5f);
            EXPECT_NEAR(recorder.seenX[i], 0.1f * static_cast<float>(i + 1), 1e-5f);
            EXPECT_NEAR(recorder.seenAngle[i], 0.05f * static_cast<float>(i + 1), 1e-5f);
            EXPECT_FLOAT_EQ(recorder.steps[i], kStep / 4.0f);
        }
        EXPECT_NEAR(pusher->LinearVelocity().x, 0.4f / kStep, 1e-3f);
        EXPECT_NEAR(pusher->AngularVelocity().y, 0.2f / kStep, 1e-3f);
        EXPECT_NEAR(glm::angle(pusher->Rotation()), 0.2f, 1e-5f);

        // No new target: it stays where it is.
        world.Step(kStep, 4);
        EXPECT_NEAR(pusher->Position().x, 0.4f, 1e-5f);
        EXPECT_NEAR(glm::length(pusher->LinearVelocity()), 0.0f, 1e-4f);

        // Moving into a free ball knocks it away; gravity does not move the kinematic body.
        PhysicsBody* ball = CreateBall({2.0f, 0.5f, 0.0f}, 0.3f);
        ball->SetUseGravity(false);
        for (int i = 0; i < 40; ++i) {
            pusher->MoveKinematic({0.4f + 0.1f * (i + 1), 0.5f, 0.0f}, pusher->Rotation());
            world.Step(kStep, 2);
        }
        EXPECT_NEAR(pusher->Position().x, 4.4f, 1e-4f);
        EXPECT_NEAR(pusher->Position().y, 0.5f, 1e-6f);
        EXPECT_GT(ball->Position().x, 4.4f);
        EXPECT_GT(ball->LinearVelocity().x, 4.0f);
        DestroyWithColliders(ball);
        DestroyWithColliders(pusher);
    }
}

TEST_F(PhysicsBodyTest, BodyOfSeveralCollidersRestsOnItsCentreOfMass) {
    // A dumbbell: two spheres on one body, its frame off centre. It must settle level.
    CreateFloor();
    BodyDesc d;
    d.position = {0.0f, 1.0f, 0.0f};
    PhysicsBody* body = world.CreateBody(d);
    ColliderDesc s;
    s.shape = ColliderShape::Sphere(0.5f);
    PhysicsCollider* left = world.CreateCollider(s, body);
    s.position = {2.0f, 0.0f, 0.0f};
    PhysicsCollider* right = world.CreateCollider(s, body);
    EXPECT_NEAR(body->CenterOfMass().x, 1.0f, 1e-5f);
    EXPECT_EQ(body->Position(),
              glm::vec3(0.0f, 1.0f, 0.0f));  // the frame does not move with the centre of mass
    Simulate(2.0f);
    EXPECT_NEAR(left->WorldCenter().y, 0.5f, 0.02f);
    EXPECT_NEAR(right->WorldCenter().y, 0.5f, 0.02f);
    EXPECT_NEAR(right->WorldCenter().x - left->WorldCenter().x, 2.0f, 1e-3f);
}

TEST_F(PhysicsBodyTest, DestroyedBodyLeavesItsCollidersStaticInPlace) {
    PhysicsBody* body = CreateBall({1.0f, 3.0f, 0.0f});
    PhysicsCollider* sphere = body->Colliders()[0];
    Simulate(0.2f);
    const glm::vec3 where = sphere->WorldCenter();
    world.DestroyBody(body);
    EXPECT_EQ(sphere->Body(), nullptr);
    EXPECT_TRUE(sphere->InWorld());
    Simulate(0.2f);
    EXPECT_NEAR(glm::length(sphere->WorldCenter() - where), 0.0f, 1e-5f);
    PhysicsCollider* out[2];
    EXPECT_EQ(world.OverlapSphere(where, 0.1f, out, 2), 1);
}

TEST_F(PhysicsBodyTest, SwitchingKinematicToDynamicKeepsThePose) {
    BodyDesc d;
    d.type = BodyType::Kinematic;
    d.position = {0.0f, 5.0f, 0.0f};
    PhysicsBody* body = world.CreateBody(d);
    ColliderDesc c;
    c.shape = ColliderShape::Sphere(0.25f);
    c.center = {0.0f, 0.5f, 0.0f};
    world.CreateCollider(c, body);
    Simulate(0.5f);
    EXPECT_EQ(body->Position(), glm::vec3(0.0f, 5.0f, 0.0f));
    body->SetType(BodyType::Dynamic);
    EXPECT_NEAR(glm::length(body->Position() - glm::vec3(0.0f, 5.0f, 0.0f)), 0.0f, 1e-6f);
    Simulate(0.5f);
    const float drop = 9.81f * kStep * kStep * 25.0f * 26.0f / 2.0f;  // semi-implicit Euler, 25 steps
    EXPECT_NEAR(body->Position().y, 5.0f - drop, 1e-3f);
    EXPECT_NEAR(body->CenterOfMass().y - body->Position().y, 0.5f, 1e-4f);
}

}  // namespace
}  // namespace rc::test
