#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Reflect.h"

namespace rc {

class PhysicsSystem;
class PhysicsBody;

/// A dynamic (or kinematic) rigid body on a scene object. The colliders on its object and
/// below move with it. Dynamic bodies write their pose to the transform after each physics
/// step; moving the transform from code teleports them. Kinematic bodies follow their
/// transform smoothly over each step. Field changes take effect at the next physics step.
class Rigidbody : public Component {
    RC_COMPONENT(Rigidbody)
public:
    float Mass = 1.0f;
    float Drag = 0.0f;          ///< v *= 1 / (1 + Drag * dt) each step
    float AngularDrag = 0.05f;  ///< w *= 1 / (1 + AngularDrag * dt) each step
    bool UseGravity = true;
    bool IsKinematic = false;
    bool FreezePositionX = false;
    bool FreezePositionY = false;
    bool FreezePositionZ = false;
    bool FreezeRotationX = false;
    bool FreezeRotationY = false;
    bool FreezeRotationZ = false;

    ~Rigidbody() override;
    /// Enter the physics world and take over the colliders below.
    void OnEnable() override;
    /// Leave the physics world; its colliders stay behind as static ones.
    void OnDisable() override;

    /// Linear velocity (zero while not simulated).
    glm::vec3 Velocity() const;
    /// Set the linear velocity (frozen axes stay zero).
    void SetVelocity(glm::vec3 velocity);
    /// Angular velocity in world axes.
    glm::vec3 AngularVelocity() const;
    /// Set the angular velocity (frozen axes stay zero).
    void SetAngularVelocity(glm::vec3 velocity);
    /// Add a force for the next physics step; forces add up until that step applies them.
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    /// Add a torque for the next physics step.
    void AddTorque(glm::vec3 torque);
    /// World position of the centre of mass.
    glm::vec3 WorldCenterOfMass() const;
    /// True while the body sleeps.
    bool IsSleeping() const;
    /// Wake the body.
    void WakeUp();
    /// Apply field and transform changes now instead of at the next physics step.
    void Refresh();
    /// The physics-world body (null while disabled or without a physics system).
    PhysicsBody* Handle() const { return handle_; }

private:
    friend class PhysicsSystem;
    friend class Collider;

    void Connect(PhysicsSystem& system);
    void Disconnect(bool destroyHandle);
    void Sync();
    void WriteBack();
    BodyDesc Describe() const;
    uint8_t FrozenPosition() const;
    uint8_t FrozenRotation() const;

    PhysicsSystem* system_ = nullptr;
    PhysicsBody* handle_ = nullptr;
    uint32_t writtenVersion_ = 0;
};

}  // namespace rc
