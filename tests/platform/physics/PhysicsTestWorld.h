#pragma once
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace rc::test {

/// A physics world with helpers to build small scenes and run them at the game's fixed step.
class PhysicsTestWorld : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;
    Log log;
    PhysicsWorld world{log};

    /// A static floor whose top face is at height y.
    PhysicsCollider* CreateFloor(float y = 0.0f, int layer = 0) {
        ColliderDesc d;
        d.shape = ColliderShape::Box({20.0f, 0.5f, 20.0f});
        d.position = {0.0f, y - 0.5f, 0.0f};
        d.layer = layer;
        return world.CreateCollider(d);
    }
    /// A dynamic ball body with one sphere collider.
    PhysicsBody* CreateBall(glm::vec3 position, float radius = 0.5f, float mass = 1.0f, int layer = 0) {
        BodyDesc b;
        b.position = position;
        b.mass = mass;
        b.angularDrag = 0.0f;
        PhysicsBody* body = world.CreateBody(b);
        ColliderDesc c;
        c.shape = ColliderShape::Sphere(radius);
        c.layer = layer;
        world.CreateCollider(c, body);
        return body;
    }
    /// Destroy a body together with its colliders.
    void DestroyWithColliders(PhysicsBody* body) {
        const std::vector<PhysicsCollider*> colliders = body->Colliders();
        for (PhysicsCollider* c : colliders) world.DestroyCollider(c);
        world.DestroyBody(body);
    }
    /// A standalone static collider.
    PhysicsCollider* CreateStatic(const ColliderShape& shape, glm::vec3 position, bool trigger = false) {
        ColliderDesc d;
        d.shape = shape;
        d.position = position;
        d.isTrigger = trigger;
        return world.CreateCollider(d);
    }
    /// Step for a number of seconds, keeping every event.
    std::vector<ContactEvent> Simulate(float seconds, int substeps = 1) {
        std::vector<ContactEvent> all;
        const int steps = static_cast<int>(seconds / kStep + 0.5f);
        for (int i = 0; i < steps; ++i) {
            world.Step(kStep, substeps);
            all.insert(all.end(), world.Events().begin(), world.Events().end());
        }
        return all;
    }
    /// Events of a kind that involve both colliders (either order).
    static int CountBetween(const std::vector<ContactEvent>& events, ContactKind kind,
                            const PhysicsCollider* x, const PhysicsCollider* y) {
        int n = 0;
        for (const ContactEvent& e : events)
            if (e.kind == kind && ((e.a == x && e.b == y) || (e.a == y && e.b == x))) ++n;
        return n;
    }
};

}  // namespace rc::test
