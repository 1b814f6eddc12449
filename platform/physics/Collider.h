#pragma once
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Reflect.h"

namespace rc {

class PhysicsSystem;
class PhysicsCollider;
class Rigidbody;

/// Base of the collider components. A collider moves with the nearest enabled Rigidbody on its
/// object or an ancestor; without one it is a static collider that follows its transform.
/// Sizes scale with the object's world scale. Field changes take effect at the next physics
/// step (or at once with Refresh).
class Collider : public Component {
    RC_COMPONENT(Collider)
public:
    bool IsTrigger = false;
    glm::vec3 Center{0.0f};  ///< shape offset in the object's frame, before scale
    int Layer = 0;           ///< collision layer 0..31
    float Friction = 0.6f;
    float Bounciness = 0.0f;

    ~Collider() override;
    /// Enter the physics world (attached to the nearest Rigidbody, if any).
    void OnEnable() override;
    /// Leave the physics world.
    void OnDisable() override;

    /// World-space bounds (an empty box at the object while not in the physics world).
    Aabb Bounds() const;
    /// Nearest point of the collider to a world point; the point itself when inside.
    glm::vec3 ClosestPoint(glm::vec3 point) const;
    /// The Rigidbody this collider moves with, or null.
    Rigidbody* AttachedRigidbody() const;
    /// The rope solver's filter word equivalent to this collider's layer.
    uint32_t FilterWord() const;
    /// Apply field and transform changes now instead of at the next physics step.
    void Refresh();
    /// The physics-world collider (null while disabled or without a physics system).
    PhysicsCollider* Handle() const { return handle_; }

protected:
    /// The shape in world units for the object's world scale.
    virtual ColliderShape ScaledShape(glm::vec3 scale) const = 0;
    /// Extra rotation of the shape within the object (capsule direction).
    virtual glm::quat ShapeRotation() const { return glm::quat(1.0f, 0.0f, 0.0f, 0.0f); }

private:
    friend class PhysicsSystem;
    friend class Rigidbody;

    void Connect(PhysicsSystem& system);
    void Disconnect(bool destroyHandle);
    void Sync(bool force);
    ColliderDesc Describe() const;
    Rigidbody* FindRigidbody() const;
    void Frame(const Rigidbody* body, glm::vec3& position, glm::quat& rotation) const;

    PhysicsSystem* system_ = nullptr;
    PhysicsCollider* handle_ = nullptr;
    uint32_t seenVersion_ = 0;
    uint32_t seenTopology_ = 0;
    // FindRigidbody's last answer, good while the hierarchy and the system's bodies stay as
    // they were (0: none held).
    mutable Rigidbody* foundBody_ = nullptr;
    mutable uint64_t foundStamp_ = 0;
    mutable uint32_t foundTopology_ = 0;
};

}  // namespace rc
