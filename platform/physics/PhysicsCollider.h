#pragma once
#include <cstdint>
#include <memory>

#include "platform/physics/PhysicsTypes.h"

class btCollisionShape;
class btCollisionObject;
class btTriangleIndexVertexArray;
class btTransform;

namespace rc {

class PhysicsWorld;
class PhysicsBody;

/// A collider in a PhysicsWorld: a shape placed in a frame, with trigger and enabled flags, a
/// layer and a surface material. Attached to a body it moves with the body (its frame is then
/// relative to the body's frame); alone it is a static collider placed in the world. Created
/// and destroyed by the world.
class PhysicsCollider {
public:
    ~PhysicsCollider();
    PhysicsCollider(const PhysicsCollider&) = delete;
    PhysicsCollider& operator=(const PhysicsCollider&) = delete;

    /// Serial id, unique within the world, never reused.
    uint32_t Id() const { return id_; }
    /// The shape kind.
    ShapeType Type() const { return shape_.type; }
    /// The shape's geometry.
    const ColliderShape& Shape() const { return shape_; }
    /// Replace the geometry.
    void SetShape(const ColliderShape& shape);
    /// The shape's offset in the collider frame.
    glm::vec3 Center() const { return center_; }
    /// Move the shape within the collider frame.
    void SetCenter(glm::vec3 center);

    /// Collider frame position: in the body's frame when attached, else in the world.
    glm::vec3 FramePosition() const { return position_; }
    /// Collider frame rotation: in the body's frame when attached, else in the world.
    glm::quat FrameRotation() const { return rotation_; }
    /// Place the collider frame (teleports a collider without a body).
    void SetPose(glm::vec3 position, glm::quat rotation);

    /// True for a trigger: overlaps are reported, nothing is pushed.
    bool IsTrigger() const { return trigger_; }
    /// Make the collider a trigger or a solid.
    void SetTrigger(bool trigger);
    /// True when the collider takes part in the simulation and queries.
    bool Enabled() const { return enabled_; }
    /// Enable or disable; a disabled collider leaves the world and forgets its contacts.
    void SetEnabled(bool enabled);
    /// True when enabled, its body (if any) enabled, and its shape valid.
    bool InWorld() const;

    /// Collision layer, 0..31.
    int Layer() const { return layer_; }
    /// Move to another layer (out-of-range values become 0).
    void SetLayer(int layer);
    /// The rope solver's filter word equivalent to this collider's layer and the world's matrix.
    uint32_t FilterWord() const;

    /// Friction coefficient (averaged with the other side's).
    float Friction() const { return friction_; }
    /// Set the friction coefficient.
    void SetFriction(float friction);
    /// Restitution (averaged with the other side's).
    float Bounciness() const { return bounciness_; }
    /// Set the restitution.
    void SetBounciness(float bounciness);

    /// The body this collider moves with, or null.
    PhysicsBody* Body() const { return body_; }
    /// The world that owns it.
    PhysicsWorld& World() const { return *world_; }

    /// World position of the shape's centre.
    glm::vec3 WorldCenter() const;
    /// World rotation of the shape.
    glm::quat WorldRotation() const;
    /// World centre and rotation of the shape at once.
    void WorldPose(glm::vec3& center, glm::quat& rotation) const;
    /// World-space bounding box of the shape.
    Aabb Bounds() const;
    /// Nearest point of the collider to a world point; the point itself when inside.
    glm::vec3 ClosestPoint(glm::vec3 point) const;
    /// Nearest surface point to a world point, with signed distance and outward normal (meshes
    /// have no inside: their distance is never negative).
    SurfacePoint NearestSurface(glm::vec3 point) const;

    /// The owner's pointer (the scene component).
    void* UserData() const { return userData_; }
    /// Set the owner's pointer.
    void SetUserData(void* data) { userData_ = data; }

private:
    friend class PhysicsWorld;
    friend class PhysicsBody;
    friend class ContactTracker;

    PhysicsCollider(PhysicsWorld& world, uint32_t id, const ColliderDesc& desc);

    void BuildShape();
    btTransform ShapeLocal() const;
    btTransform ShapeWorld() const;
    float Volume() const;
    bool WantsOwnObject() const;
    void RemoveOwnObject();
    void UpdateOwnObject();
    void SyncOwnObjectPose();
    void Changed(bool forget);
    SurfacePoint MeshSurface(glm::vec3 localPoint) const;

    PhysicsWorld* world_;
    uint32_t id_;
    ColliderShape shape_;
    glm::vec3 center_;
    glm::vec3 position_;
    glm::quat rotation_;
    bool trigger_;
    bool enabled_;
    int layer_;
    float friction_;
    float bounciness_;
    void* userData_;

    PhysicsBody* body_ = nullptr;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray_;
    std::unique_ptr<btCollisionShape> btShape_;  // null when the shape is unusable (empty mesh)
    // Its own collision object: alone in the world, or a trigger riding on a body.
    std::unique_ptr<btCollisionObject> object_;
    bool objectInWorld_ = false;
    btCollisionObject* ignoredBodyObject_ = nullptr;  // the body a riding trigger ignores

    // The last world pose handed out and every input it was computed from, compared bit for
    // bit: the body's transform and centre-of-mass inverse, the local frame and the centre.
    struct PoseCache {
        static constexpr int kWords = 34;
        float key[kWords] = {};
        const PhysicsBody* body = nullptr;
        bool valid = false;
        glm::vec3 center{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    mutable PoseCache pose_;
    // ShapeLocal's last answer and the frame and centre it was computed from, compared bit for
    // bit: colliders on a body keep their frame for good.
    struct LocalCache {
        float key[10] = {};
        std::unique_ptr<btTransform> value;  // null until first asked
    };
    mutable LocalCache local_;
};

}  // namespace rc
