#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rc {

class PhysicsCollider;

/// How a body moves: not at all, along a pose the game sets, or under forces and contacts.
enum class BodyType : uint8_t { Static, Kinematic, Dynamic };

/// Collider shape kinds. Capsules lie along their local y axis.
enum class ShapeType : uint8_t { Box, Sphere, Capsule, Mesh };

/// How AddForce reads its vector: Force and Acceleration act continuously over the next step,
/// Impulse and VelocityChange act at once at the start of the next step.
enum class ForceMode : uint8_t { Force, Acceleration, Impulse, VelocityChange };

/// Whether a query reports trigger colliders; UseGlobal follows the world setting.
enum class QueryTriggers : uint8_t { UseGlobal, Ignore, Collide };

/// The kind of a contact event.
enum class ContactKind : uint8_t { TriggerEnter, CollisionEnter };

/// Axis bits for frozen position and rotation axes (world axes).
enum AxisBits : uint8_t { kAxisX = 1, kAxisY = 2, kAxisZ = 4, kAxisAll = 7 };

/// Triangles of a static mesh collider: shared, immutable once handed over.
struct TriangleMeshData {
    std::string id;  // asset id, when loaded from the asset folder
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle
};

/// The geometry of a collider, in world units, in the collider's own frame.
struct ColliderShape {
    ShapeType type = ShapeType::Box;
    glm::vec3 halfExtents{0.5f};  // box
    float radius = 0.5f;          // sphere, capsule
    float height = 2.0f;          // capsule: total length along y, caps included (at least 2 radius)
    std::shared_ptr<const TriangleMeshData> mesh;  // mesh

    /// A box with these half extents.
    static ColliderShape Box(glm::vec3 halfExtents) {
        ColliderShape s;
        s.type = ShapeType::Box;
        s.halfExtents = halfExtents;
        return s;
    }
    /// A sphere of this radius.
    static ColliderShape Sphere(float radius) {
        ColliderShape s;
        s.type = ShapeType::Sphere;
        s.radius = radius;
        return s;
    }
    /// A capsule along y: radius and total height, caps included.
    static ColliderShape Capsule(float radius, float height) {
        ColliderShape s;
        s.type = ShapeType::Capsule;
        s.radius = radius;
        s.height = height;
        return s;
    }
    /// A static triangle mesh.
    static ColliderShape Mesh(std::shared_ptr<const TriangleMeshData> mesh) {
        ColliderShape s;
        s.type = ShapeType::Mesh;
        s.mesh = std::move(mesh);
        return s;
    }
};

/// Everything needed to create a collider.
struct ColliderDesc {
    ColliderShape shape;
    glm::vec3 center{0.0f};  // the shape's offset in the collider frame
    // The collider frame: relative to the body's frame when attached to a body, else in the world.
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool isTrigger = false;
    bool enabled = true;
    int layer = 0;
    float friction = 0.6f;    // combined with the other side's by averaging
    float bounciness = 0.0f;  // restitution, combined by averaging
    void* userData = nullptr;
};

/// Everything needed to create a body.
struct BodyDesc {
    BodyType type = BodyType::Dynamic;
    float mass = 1.0f;
    float drag = 0.0f;          // linear: v *= 1 / (1 + drag * dt) each step
    float angularDrag = 0.05f;  // angular: w *= 1 / (1 + angularDrag * dt) each step
    bool useGravity = true;
    uint8_t freezePosition = 0;  // AxisBits
    uint8_t freezeRotation = 0;  // AxisBits
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    void* userData = nullptr;
};

/// An axis-aligned box in world space.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    /// Centre of the box.
    glm::vec3 Center() const { return 0.5f * (min + max); }
    /// Half sizes of the box.
    glm::vec3 Extents() const { return 0.5f * (max - min); }
};

/// One contact event of a step. For triggers `a` is a trigger collider and `b` the one that
/// entered. `normal` points from b toward a; `relativeVelocity` is a's velocity minus b's at
/// the contact point, taken just before the sub-step that found the contact. A collider
/// destroyed after the step reads as null.
struct ContactEvent {
    PhysicsCollider* a = nullptr;
    PhysicsCollider* b = nullptr;
    ContactKind kind = ContactKind::CollisionEnter;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec3 relativeVelocity{0.0f};
};

/// The nearest hit of a raycast.
struct RaycastHit {
    PhysicsCollider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

/// A body's state as the solvers inside a step read it, all in one read: the values the single
/// reads of PhysicsBody give.
struct BodyReading {
    glm::vec3 centerOfMass{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // of the body's frame
    glm::vec3 frameOffset{0.0f};                 // frame origin from the centre of mass, frame axes
    glm::vec3 linearVelocity{0.0f};
    glm::vec3 angularVelocity{0.0f};
    float inverseMass = 0.0f;
    glm::mat3 inverseInertiaWorld{0.0f};
};

/// The nearest surface point of a shape: signed distance (negative inside) and the outward
/// surface normal there.
struct SurfacePoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
};

}  // namespace rc
