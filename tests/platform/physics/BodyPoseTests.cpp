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

}  // namespace
}  // namespace rc::test
