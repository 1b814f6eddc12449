#include "platform/physics/PhysicsBody.h"

#include <btBulletDynamicsCommon.h>

#include "platform/physics/BulletConvert.h"
#include "platform/physics/PhysicsCollider.h"
#include "platform/physics/PhysicsWorld.h"

// The body's state as the solvers inside a step read and write it: one read kept until the
// body changes, and write-backs that read back as written.
namespace rc {

const BodyReading& PhysicsBody::ReadHeld() const {
    BodyReading& r = reading_;
    r.centerOfMass = heldCenter_;
    r.rotation = heldRotation_;
    r.frameOffset = -comPosition_;
    r.linearVelocity = heldLinear_;
    r.angularVelocity = heldAngular_;
    r.inverseMass = InverseMass();
    r.inverseInertiaWorld = InverseInertiaTurned(heldRotation_);
    readingRevision_ = revision_;
    return r;
}

const BodyReading& PhysicsBody::Reading() const {
    if (readingRevision_ == revision_) return reading_;
    if (held_) return ReadHeld();
    BodyReading& r = reading_;
    r.centerOfMass = CenterOfMass();
    glm::vec3 frame;
    FramePose(frame, r.rotation);
    r.frameOffset = glm::conjugate(r.rotation) * (frame - r.centerOfMass);
    r.linearVelocity = LinearVelocity();
    r.angularVelocity = AngularVelocity();
    r.inverseMass = InverseMass();
    r.inverseInertiaWorld = InverseInertiaWorld();
    readingRevision_ = revision_;
    return r;
}

void PhysicsBody::SetSolverState(glm::vec3 centerOfMass, glm::quat rotation, glm::vec3 linearVelocity,
                                 glm::vec3 angularVelocity) {
    SetState(centerOfMass + rotation * -comPosition_, rotation, linearVelocity, angularVelocity);
    if (type_ != BodyType::Dynamic) return;
    BodyReading& r = reading_;
    r.centerOfMass = centerOfMass;
    r.rotation = rotation;
    r.frameOffset = -comPosition_;
    r.linearVelocity = linearVelocity * ToGlm(rigid_->getLinearFactor());
    r.angularVelocity = angularVelocity * ToGlm(rigid_->getAngularFactor());
    r.inverseMass = InverseMass();
    r.inverseInertiaWorld = InverseInertiaTurned(rotation);
    readingRevision_ = revision_;
}

void PhysicsBody::HoldState(glm::vec3 centerOfMass, glm::quat rotation, glm::vec3 linearVelocity,
                            glm::vec3 angularVelocity) {
    // Held for a lone sphere without triggers, whose broadphase box needs no turn; any other
    // body is written through.
    const btCollisionShape* shape = rigid_->getCollisionShape();
    bool plain = type_ == BodyType::Dynamic && inWorld_ && shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    for (const PhysicsCollider* c : colliders_) plain = plain && !c->trigger_;
    if (!plain) {
        SetSolverState(centerOfMass, rotation, linearVelocity, angularVelocity);
        return;
    }
    heldCenter_ = centerOfMass;
    heldRotation_ = rotation;
    heldLinear_ = linearVelocity * ToGlm(rigid_->getLinearFactor());
    heldAngular_ = angularVelocity * ToGlm(rigid_->getAngularFactor());
    held_ = true;
    hasTarget_ = false;
    fromBulletStep_ = false;
    Changed();
    rigid_->activate(true);
    ReadHeld();
    // The broadphase box follows every write-back as a full one would move it: Bullet's pairs
    // and their order depend on the history of the boxes, and held back they came to depend
    // on where its tree nodes happen to lie in memory.
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    btVector3 lo, hi;
    shape->getAabb(btTransform(btQuaternion::getIdentity(), ToBt(centerOfMass)), lo, hi);
    btDiscreteDynamicsWorld& bullet = world_->Bullet();
    bullet.getBroadphase()->setAabb(rigid_->getBroadphaseHandle(), lo - margin, hi + margin,
                                    bullet.getDispatcher());
}

void PhysicsBody::Release() const {
    // Logically const: the body's state stays what it reads as; only where it is kept moves.
    PhysicsBody& self = const_cast<PhysicsBody&>(*this);
    self.held_ = false;
    self.SetState(heldCenter_ + heldRotation_ * -comPosition_, heldRotation_, heldLinear_, heldAngular_);
}

// The world inverse inertia (frozen rotations removed) of the body turned to a frame rotation.
glm::mat3 PhysicsBody::InverseInertiaTurned(const glm::quat& rotation) const {
    const glm::vec3 local = ToGlm(rigid_->getInvInertiaDiagLocal());
    const glm::vec3 f = ToGlm(rigid_->getAngularFactor());
    glm::mat3 world(0.0f);
    if (local.x == local.y && local.y == local.z) {
        // The same about every axis: no turn changes it.
        for (int a = 0; a < 3; ++a) world[a][a] = f[a] * local[a];
        return world;
    }
    const glm::mat3 r = glm::mat3_cast(rotation * comRotation_);
    world = r *
            glm::mat3(glm::vec3(local.x, 0.0f, 0.0f), glm::vec3(0.0f, local.y, 0.0f),
                      glm::vec3(0.0f, 0.0f, local.z)) *
            glm::transpose(r);
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) world[c][row] *= f[c] * f[row];
    return world;
}

}  // namespace rc
