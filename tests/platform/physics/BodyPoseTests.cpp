#include <functional>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>

#include "PhysicsTestWorld.h"

namespace rc::test {
namespace {

void ExpectPose(const PhysicsBody& b, glm::vec3 position, glm::quat rotation) {
    glm::vec3 p;
    glm::quat q;
    b.FramePose(p, q);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(p[a], position[a], 1e-5f);
        EXPECT_NEAR(b.Position()[a], position[a], 1e-5f);
    }
    // q and -q are one rotation.
    EXPECT_NEAR(std::abs(glm::dot(q, rotation)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(b.Rotation(), rotation)), 1.0f, 1e-5f);
}

// A body whose centre of mass is off its frame: reads of the frame's pose follow every move of
// the body and every change of its shape, however often they are repeated in between.
TEST_F(PhysicsTestWorld, FramePoseReadsFollowMovesAndShapeChanges) {
    BodyDesc bd;
    bd.position = {0.0f, 5.0f, 0.0f};
    bd.useGravity = false;
    PhysicsBody* body = world.CreateBody(bd);
    ColliderDesc c;
    c.shape = ColliderShape::Sphere(0.5f);
    c.position = {1.0f, 0.0f, 0.0f};
    world.CreateCollider(c, body);
    ExpectPose(*body, {0.0f, 5.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(body->CenterOfMass().x, 1.0f, 1e-5f);

    const glm::quat turned = glm::angleAxis(0.5f, glm::vec3(0.0f, 0.0f, 1.0f));
    body->SetPose({2.0f, 3.0f, 0.0f}, turned);
    ExpectPose(*body, {2.0f, 3.0f, 0.0f}, turned);

    body->SetLinearVelocity({1.0f, 0.0f, 0.0f});
    world.Step(kStep, 1);
    ExpectPose(*body, {2.0f + kStep, 3.0f, 0.0f}, turned);

    // A second collider moves the centre of mass, not the frame.
    c.position = {-1.0f, 0.0f, 0.0f};
    world.CreateCollider(c, body);
    ExpectPose(*body, {2.0f + kStep, 3.0f, 0.0f}, turned);
    EXPECT_NEAR(body->CenterOfMass().x, 2.0f + kStep, 1e-4f);
}

// The one-read state matches the single reads bit for bit, however it was taken before.
void ExpectReadingFresh(const PhysicsBody& b) {
    const BodyReading& r = b.Reading();
    glm::vec3 frame;
    glm::quat rotation;
    b.FramePose(frame, rotation);
    const glm::vec3 com = b.CenterOfMass();
    const glm::vec3 offset = glm::conjugate(rotation) * (frame - com);
    const glm::vec3 v = b.LinearVelocity(), w = b.AngularVelocity();
    const glm::mat3 inertia = b.InverseInertiaWorld();
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(r.centerOfMass[a], com[a]);
        EXPECT_EQ(r.frameOffset[a], offset[a]);
        EXPECT_EQ(r.linearVelocity[a], v[a]);
        EXPECT_EQ(r.angularVelocity[a], w[a]);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(r.inverseInertiaWorld[c][a], inertia[c][a]);
    }
    for (int a = 0; a < 4; ++a) EXPECT_EQ(r.rotation[a], rotation[a]);
    EXPECT_EQ(r.inverseMass, b.InverseMass());
}

// Every kind of change to a body (each one changing some part of its state) is seen by the
// next one-read state, which is kept in between.
TEST_F(PhysicsTestWorld, ReadingFollowsEveryChangeOfTheBody) {
    BodyDesc bd;
    bd.position = {0.0f, 5.0f, 0.0f};
    bd.angularDrag = 0.0f;
    PhysicsBody* body = world.CreateBody(bd);
    ColliderDesc c;
    c.shape = ColliderShape::Box({0.5f, 0.2f, 0.3f});
    c.position = {0.4f, 0.0f, 0.0f};
    world.CreateCollider(c, body);
    const glm::quat tilted = glm::angleAxis(0.4f, glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f)));
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"pose",
         [&] {
             body->SetPose({1.0f, 4.0f, 0.5f}, tilted);
         }},
        {"linear velocity",
         [&] {
             body->SetLinearVelocity({0.5f, 0.0f, 2.0f});
         }},
        {"angular velocity",
         [&] {
             body->SetAngularVelocity({1.0f, 2.0f, 3.0f});
         }},
        {"state",
         [&] {
             body->SetState({2.0f, 4.0f, 0.0f}, glm::conjugate(tilted), {1.0f, 1.0f, 1.0f},
                            {3.0f, 2.0f, 1.0f});
         }},
        {"impulse",
         [&] {
             body->ApplyImpulse({0.0f, 1.0f, 0.0f}, body->CenterOfMass() + glm::vec3(0.3f, 0.0f, 0.0f));
         }},
        {"step", [&] { world.Step(kStep, 2); }},
        {"frozen rotation", [&] { body->SetFrozenRotation(kAxisX | kAxisY); }},
        {"frozen position", [&] { body->SetFrozenPosition(kAxisZ); }},
        {"mass", [&] { body->SetMass(3.0f); }},
        {"shape",
         [&] {
             c.position = {-0.4f, 0.3f, 0.0f};
             world.CreateCollider(c, body);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        (void)body->Reading();
        change.apply();
        ExpectReadingFresh(*body);
    }
}

// A solver's write-back reads back as written until the body next changes, and agrees with
// what Bullet's state reads as, for a body whose inertia differs about its axes and whose centre
// of mass is off its frame.
TEST_F(PhysicsTestWorld, SolverStateReadsBackAsWrittenUntilTheBodyChanges) {
    BodyDesc bd;
    bd.position = {0.0f, 5.0f, 0.0f};
    bd.freezeRotation = kAxisX;
    PhysicsBody* body = world.CreateBody(bd);
    ColliderDesc c;
    c.shape = ColliderShape::Box({0.8f, 0.2f, 0.4f});
    c.position = {0.5f, 0.2f, 0.0f};
    c.rotation = glm::angleAxis(0.3f, glm::vec3(0.0f, 1.0f, 0.0f));
    world.CreateCollider(c, body);
    const glm::vec3 com{1.0f, 2.0f, 3.0f}, v{1.0f, 2.0f, 3.0f};
    const glm::quat turned = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.0f, 1.0f, 2.0f)));
    body->SetSolverState(com, turned, v, {0.5f, -1.0f, 2.0f});
    const BodyReading& r = body->Reading();
    glm::vec3 frame;
    glm::quat rotation;
    body->FramePose(frame, rotation);
    const glm::vec3 offset = glm::conjugate(rotation) * (frame - body->CenterOfMass());
    const glm::mat3 inertia = body->InverseInertiaWorld();
    const glm::vec3 w = body->AngularVelocity();
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(r.centerOfMass[a], com[a]);
        EXPECT_EQ(r.linearVelocity[a], v[a]);
        EXPECT_NEAR(r.centerOfMass[a], body->CenterOfMass()[a], 1e-5f);
        EXPECT_NEAR(r.frameOffset[a], offset[a], 1e-5f);
        EXPECT_NEAR(r.angularVelocity[a], w[a], 1e-6f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.inverseInertiaWorld[k][a], inertia[k][a], 1e-4f);
    }
    EXPECT_EQ(r.angularVelocity.x, 0.0f);  // frozen
    for (int a = 0; a < 4; ++a) EXPECT_EQ(r.rotation[a], turned[a]);
    EXPECT_NEAR(std::abs(glm::dot(r.rotation, rotation)), 1.0f, 1e-6f);

    world.Step(kStep, 1);
    ExpectReadingFresh(*body);
}

// A held state is where the body stands for every reader and for Bullet's next step, wherever
// Bullet had it before.
TEST_F(PhysicsTestWorld, HeldStateReachesEveryReaderAndTheStep) {
    BodyDesc bd;
    bd.position = {0.0f, 5.0f, 0.0f};
    bd.useGravity = false;
    PhysicsBody* body = world.CreateBody(bd);
    ColliderDesc c;
    c.shape = ColliderShape::Sphere(0.5f);
    c.position = {1.0f, 0.0f, 0.0f};  // the centre of mass off the frame
    PhysicsCollider* ball = world.CreateCollider(c, body);
    const glm::quat turned = glm::angleAxis(0.5f, glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::vec3 v{1.0f, 0.0f, 0.0f};
    // Each reader's idea of the centre of mass.
    struct Reader {
        const char* name;
        std::function<glm::vec3(glm::vec3 held)> read;
    };
    const Reader readers[] = {
        {"centre of mass", [&](glm::vec3) { return body->CenterOfMass(); }},
        {"frame pose", [&](glm::vec3) { return body->Position() + body->Rotation() * c.position; }},
        {"velocity", [&](glm::vec3 held) { return held + body->LinearVelocity() - v; }},
        {"collider pose",
         [&](glm::vec3) {
             glm::vec3 center;
             glm::quat rotation;
             ball->WorldPose(center, rotation);
             return center;
         }},
        {"collider bounds", [&](glm::vec3) { return ball->Bounds().Center(); }},
        {"broadphase box",
         [&](glm::vec3) {
             // Read straight from Bullet, which hands nothing over: the box moves with the hold.
             const btCollisionObjectArray& objects = world.Bullet().getCollisionObjectArray();
             for (int i = 0; i < objects.size(); ++i) {
                 if (objects[i]->getUserPointer() != body) continue;
                 const btBroadphaseProxy* proxy = objects[i]->getBroadphaseHandle();
                 const btVector3 mid = 0.5f * (proxy->m_aabbMin + proxy->m_aabbMax);
                 return glm::vec3(mid.x(), mid.y(), mid.z());
             }
             return glm::vec3(-100.0f);
         }},
        {"raycast",
         [&](glm::vec3 held) {
             RaycastHit hit;
             if (!world.Raycast(held + glm::vec3(0.0f, 5.0f, 0.0f), {0.0f, -1.0f, 0.0f}, 10.0f, &hit))
                 return glm::vec3(-100.0f);
             return hit.point - glm::vec3(0.0f, 0.5f, 0.0f);
         }},
        {"step",
         [&](glm::vec3) {
             world.Step(kStep, 1);
             return body->CenterOfMass() - v * kStep;
         }},
    };
    float x = 2.0f;
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const glm::vec3 held{x, 3.0f, 0.0f};
        x += 3.0f;
        (void)reader.read(held);  // fills whatever the reader keeps from the old state
        body->HoldState(held, turned, v, glm::vec3(0.0f));
        const glm::vec3 seen = reader.read(held);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(seen[a], held[a], 1e-4f);
    }
}

}  // namespace
}  // namespace rc::test
