#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

class btRigidBody;
class btCompoundShape;
class btTransform;

namespace rc {

class PhysicsWorld;
class PhysicsCollider;
struct KinematicMotionState;
struct BodyPoseCache;

/// A rigid body in a PhysicsWorld, wrapping one Bullet rigid body whose shape is made from the
/// solid colliders attached to it. Its pose is the pose of its frame (the scene object), not of
/// its centre of mass. Drag follows the game-engine rule v *= 1 / (1 + drag * dt) per step;
/// AddForce accumulates until the next step, which applies it and clears it.
/// Created and destroyed by the world.
class PhysicsBody {
public:
    ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    /// Serial id, unique within the world, never reused.
    uint32_t Id() const { return id_; }
    /// Static, kinematic or dynamic.
    BodyType Type() const { return type_; }
    /// Change how the body moves (keeps pose and, for dynamic, velocity).
    void SetType(BodyType type);
    /// Mass in kg (dynamic bodies).
    float Mass() const { return mass_; }
    /// Set the mass; inertia follows from the colliders.
    void SetMass(float mass);
    /// Linear drag coefficient.
    float Drag() const { return drag_; }
    /// Set the linear drag coefficient (>= 0).
    void SetDrag(float drag);
    /// Angular drag coefficient.
    float AngularDrag() const { return angularDrag_; }
    /// Set the angular drag coefficient (>= 0).
    void SetAngularDrag(float drag);
    /// True when the world's gravity acts on the body.
    bool UseGravity() const { return useGravity_; }
    /// Turn gravity on or off for this body.
    void SetUseGravity(bool use);
    /// Frozen world position axes (AxisBits).
    uint8_t FrozenPosition() const { return freezePosition_; }
    /// Freeze world position axes (AxisBits); the body keeps its current coordinate on them.
    void SetFrozenPosition(uint8_t axes);
    /// Frozen world rotation axes (AxisBits).
    uint8_t FrozenRotation() const { return freezeRotation_; }
    /// Freeze rotation about world axes (AxisBits); balls freeze x and y to turn about z only.
    void SetFrozenRotation(uint8_t axes);

    /// Position of the body's frame.
    glm::vec3 Position() const;
    /// Rotation of the body's frame.
    glm::quat Rotation() const;
    /// Position and rotation of the body's frame at once.
    void FramePose(glm::vec3& position, glm::quat& rotation) const;
    /// Teleport the body's frame (no velocity is derived from the jump).
    void SetPose(glm::vec3 position, glm::quat rotation);
    /// SetPose, SetLinearVelocity and SetAngularVelocity at once (a solver's write-back).
    void SetState(glm::vec3 position, glm::quat rotation, glm::vec3 linearVelocity,
                  glm::vec3 angularVelocity);
    /// A solver's write-back of the centre of mass, the frame's rotation and the velocities, as
    /// SetState; until the body next changes, Reading gives back exactly these values (frozen
    /// axes removed) rather than what Bullet's matrix holds of them.
    void SetSolverState(glm::vec3 centerOfMass, glm::quat rotation, glm::vec3 linearVelocity,
                        glm::vec3 angularVelocity);
    /// SetSolverState between sub-steps. A lone sphere without triggers keeps it on the body
    /// (only its broadphase box moves at once); Bullet takes it before it steps again, at the
    /// end of the step, or when any other read or write needs it. Other bodies write through.
    void HoldState(glm::vec3 centerOfMass, glm::quat rotation, glm::vec3 linearVelocity,
                   glm::vec3 angularVelocity);
    /// Kinematic bodies: the pose to reach by the end of the next step, moving smoothly.
    void MoveKinematic(glm::vec3 position, glm::quat rotation);

    /// Linear velocity of the centre of mass.
    glm::vec3 LinearVelocity() const;
    /// Set the linear velocity (frozen axes stay zero).
    void SetLinearVelocity(glm::vec3 velocity);
    /// Angular velocity in world axes.
    glm::vec3 AngularVelocity() const;
    /// Set the angular velocity (frozen axes stay zero).
    void SetAngularVelocity(glm::vec3 velocity);
    /// Add a force for the next step (see ForceMode); forces add up until that step.
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    /// Add a torque (world axes) that acts over the next step.
    void AddTorque(glm::vec3 torque);
    /// The continuous force accumulated for the next step.
    glm::vec3 PendingForce() const { return force_; }

    /// World position of the centre of mass.
    glm::vec3 CenterOfMass() const;
    /// 1 / mass, 0 unless dynamic.
    float InverseMass() const;
    /// Inverse inertia tensor in world axes (frozen rotations removed), 0 unless dynamic.
    glm::mat3 InverseInertiaWorld() const;
    /// Velocity of the body's material at a world point.
    glm::vec3 PointVelocity(glm::vec3 worldPoint) const;
    /// Apply an impulse at a world point now (for solvers running inside the step).
    void ApplyImpulse(glm::vec3 impulse, glm::vec3 worldPoint);
    /// Centre of mass, frame rotation, velocities and inverse mass and inertia in one read, kept
    /// until the body next changes: solvers read a body many times between its moves.
    const BodyReading& Reading() const;

    /// Inside a sub-step listener: how far the body's Bullet state runs ahead of the sub-step.
    float Lead() const;
    /// Inside a sub-step listener: the time from the start of the Bullet step to the sub-step's end.
    float Elapsed() const;
    /// The acceleration (gravity and forces) the current Bullet step gave the body.
    glm::vec3 StepAcceleration() const { return stepAcceleration_; }
    /// True while the pose is where Bullet's step put it, which gave the step's acceleration at
    /// once; false after SetPose.
    bool PoseFromBulletStep() const { return fromBulletStep_; }

    /// A solver's index for the body, kept on it under the solver's key; -1 under another key.
    int SolverSlot(uint64_t key) const { return slotKey_ == key ? slot_ : -1; }
    /// Remember a solver's index for the body under its key.
    void SetSolverSlot(uint64_t key, int slot) {
        slotKey_ = key;
        slot_ = slot;
    }

    /// True when the body takes part in the simulation.
    bool Enabled() const { return enabled_; }
    /// Take the body (and its colliders) out of the world or put it back.
    void SetEnabled(bool enabled);
    /// True when Bullet has put the body to sleep.
    bool IsSleeping() const;
    /// Wake the body up.
    void WakeUp();

    /// The colliders attached to the body.
    const std::vector<PhysicsCollider*>& Colliders() const { return colliders_; }
    /// The owner's pointer (the scene component).
    void* UserData() const { return userData_; }
    /// Set the owner's pointer.
    void SetUserData(void* data) { userData_ = data; }

private:
    friend class PhysicsWorld;
    friend class PhysicsCollider;
    friend class ContactTracker;

    PhysicsBody(PhysicsWorld& world, uint32_t id, const BodyDesc& desc);

    btTransform ObjectTransform() const;
    // Bullet's transform of the centre of mass, with any held state handed over first.
    const btTransform& BulletTransform() const;
    // Hand a held state to Bullet; every read and write of Bullet's body state comes after it.
    void Settle() const {
        if (held_) Release();
    }
    void Release() const;
    const btTransform& ComLocal() const;
    const BodyPoseCache& CachedFramePose() const;
    // The inverse of the centre-of-mass frame (Bullet's transform to the body's own frame).
    const btTransform& ComInverse() const;
    void RebuildShape();
    void Insert();
    void Remove();
    void ApplyFactors();
    void BeginStep(float dt, int substeps);
    void BeforeSubstep(int index, int count, float h);
    void AfterSubstep();
    void EndStep();
    PhysicsCollider* SolidAt(int childIndex) const;
    // Every change of the Bullet body's pose, velocities, mass or factors passes here.
    void Changed() { ++revision_; }
    void MovePose(const btTransform& t);
    glm::mat3 InverseInertiaTurned(const glm::quat& rotation) const;
    // The reading of the held state, taken at the current revision.
    const BodyReading& ReadHeld() const;

    PhysicsWorld* world_;
    uint32_t id_;
    BodyType type_;
    float mass_;
    float drag_;
    float angularDrag_;
    bool useGravity_;
    uint8_t freezePosition_;
    uint8_t freezeRotation_;
    bool enabled_ = true;
    bool inWorld_ = false;
    void* userData_;

    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<KinematicMotionState> motion_;
    std::unique_ptr<btRigidBody> rigid_;
    std::unique_ptr<BodyPoseCache> pose_;
    std::vector<PhysicsCollider*> colliders_;
    std::vector<PhysicsCollider*> solids_;  // in compound child order
    glm::vec3 comPosition_{0.0f};           // centre-of-mass frame in the body frame
    glm::quat comRotation_{1.0f, 0.0f, 0.0f, 0.0f};

    glm::vec3 force_{0.0f};
    glm::vec3 torque_{0.0f};
    glm::vec3 impulse_{0.0f};
    glm::vec3 frozenAt_{0.0f};  // centre-of-mass coordinates kept on frozen axes
    bool hasTarget_ = false;
    glm::vec3 targetPosition_{0.0f};
    glm::quat targetRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    float linearDecay_ = 1.0f;  // per sub-step velocity factors from drag
    float angularDecay_ = 1.0f;
    glm::vec3 stepAcceleration_{0.0f};
    bool fromBulletStep_ = false;
    glm::vec3 stepLinear_{0.0f};  // velocities just before the current sub-step (contact events)
    glm::vec3 stepAngular_{0.0f};
    uint64_t slotKey_ = 0;
    int slot_ = -1;
    bool held_ = false;
    glm::vec3 heldCenter_{0.0f};
    glm::quat heldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 heldLinear_{0.0f};
    glm::vec3 heldAngular_{0.0f};
    uint64_t revision_ = 1;
    mutable uint64_t readingRevision_ = 0;  // the revision reading_ was taken at
    mutable BodyReading reading_;
};

}  // namespace rc
