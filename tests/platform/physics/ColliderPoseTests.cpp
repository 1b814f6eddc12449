#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "PhysicsTestWorld.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsCollider.h"

namespace rc::test {
namespace {

// The pose read at once equals, bit for bit, the centre and rotation read one by one.
void ExpectFreshPose(const PhysicsCollider& c) {
    glm::vec3 p;
    glm::quat q;
    c.WorldPose(p, q);
    const glm::vec3 center = c.WorldCenter();
    const glm::quat rotation = c.WorldRotation();
    EXPECT_EQ(std::memcmp(&p, &center, sizeof p), 0);
    EXPECT_EQ(std::memcmp(&q, &rotation, sizeof q), 0);
}

// Repeated pose reads of colliders on and off a body follow every change of what the pose
// comes from: the body's motion, its centre of mass, the collider's frame and centre, and
// moving the collider from one body to another or to none.
TEST_F(PhysicsTestWorld, ColliderPoseReadsFollowEveryInput) {
    BodyDesc bd;
    bd.position = {0.0f, 5.0f, 0.0f};
    bd.useGravity = false;
    PhysicsBody* body = world.CreateBody(bd);
    PhysicsBody* other = world.CreateBody(bd);
    ColliderDesc d;
    d.shape = ColliderShape::Box({0.5f, 0.2f, 0.3f});
    d.position = {1.0f, 0.0f, 0.0f};
    d.center = {0.0f, 0.25f, 0.0f};
    PhysicsCollider* riding = world.CreateCollider(d, body);
    PhysicsCollider* alone = world.CreateCollider(d);
    const auto readBoth = [&] {
        for (int i = 0; i < 2; ++i) {
            ExpectFreshPose(*riding);
            ExpectFreshPose(*alone);
        }
    };
    // Where the collider without a body should be after its frame or centre changes.
    const auto expectAloneAt = [&](const glm::vec3& position, const glm::quat& rotation,
                                   const glm::vec3& center) {
        const glm::vec3 expected = position + rotation * center;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(alone->WorldCenter()[i], expected[i], 1e-5f);
            EXPECT_NEAR(alone->Bounds().Center()[i], expected[i], 1e-5f);
        }
    };
    readBoth();
    expectAloneAt(d.position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), d.center);
    const glm::quat turned = glm::angleAxis(0.5f, glm::vec3(0.0f, 0.0f, 1.0f));
    body->SetPose({2.0f, 3.0f, 0.0f}, turned);
    readBoth();
    body->SetAngularVelocity({0.0f, 1.0f, 0.0f});
    world.Step(kStep, 1);
    readBoth();
    d.position = {-1.0f, 0.0f, 0.5f};
    world.CreateCollider(d, body);  // shifts the body's centre of mass
    readBoth();
    riding->SetPose({0.0f, 1.0f, 0.0f}, turned);
    alone->SetPose({0.0f, 1.0f, 0.0f}, turned);
    readBoth();
    expectAloneAt({0.0f, 1.0f, 0.0f}, turned, d.center);
    riding->SetCenter({0.1f, 0.0f, 0.0f});
    alone->SetCenter({0.1f, 0.0f, 0.0f});
    readBoth();
    expectAloneAt({0.0f, 1.0f, 0.0f}, turned, {0.1f, 0.0f, 0.0f});
    world.AttachCollider(*riding, other, {0.0f, 1.0f, 0.0f}, turned);
    readBoth();
    world.AttachCollider(*riding, nullptr, {0.0f, 1.0f, 0.0f}, turned);
    readBoth();
}

}  // namespace
}  // namespace rc::test
