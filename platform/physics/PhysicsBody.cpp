/*
 * Wraps one Bullet rigid body and gives callers the pose of the object's frame, while Bullet
 * itself works in the centre-of-mass frame. Changes to type or mass go through RebuildShape, which
 * takes the body out of the world, remakes shape, inertia and flags, and inserts it again. During
 * a step the calls must run in order: BeginStep turns stored impulses and kinematic targets into
 * motion, BeforeSubstep and AfterSubstep bracket every Bullet sub-step, and EndStep clears the
 * forces. Gravity, force, torque and drag reach the velocities in BeforeSubstep. Trigger colliders
 * stay out of the solid shape and have objects of their own, which follow the body.
 */
#include "platform/physics/PhysicsBody.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Log.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/PhysicsCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace rc {

// Hands Bullet the kinematic pose of the current sub-step: the way from the pose at the start
// of the step to the target, in equal parts per sub-step.
struct KinematicMotionState : btMotionState {
    btTransform start = btTransform::getIdentity();
    btTransform target = btTransform::getIdentity();
    // Part of the way covered, in 0..1. BeginStep sets 0 and the last sub-step reaches 1, where
    // the target is returned exactly, without interpolation rounding.
    float fraction = 1.0f;

    void getWorldTransform(btTransform& out) const override {
        if (fraction >= 1.0f) {
            out = target;
            return;
        }
        out.setOrigin(start.getOrigin().lerp(target.getOrigin(), fraction));
        out.setRotation(start.getRotation().slerp(target.getRotation(), fraction));
    }
    // Bullet's own writes are dropped, so start and target hold just what PhysicsBody put there.
    void setWorldTransform(const btTransform&) override {}
};

// The centre-of-mass frame and its inverse, rebuilt with the shape, and the last frame pose
// read from Bullet's transform: the rope's sub-steps read a body's pose many times between
// the moves of its transform.
struct BodyPoseCache {
    // Takes centre-of-mass coordinates to the object's frame; comInverse goes the other way. The
    // two must be replaced together.
    btTransform comLocal = btTransform::getIdentity();
    btTransform comInverse = btTransform::getIdentity();
    float key[12] = {};  // Bullet's transform the pose below was read from
    bool valid = false;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

namespace {

// The meaningful floats of a transform: its basis rows and its origin.
void TransformWords(const btTransform& t, float out[12]) {
    // Bullet's vectors carry a fourth, unused float. Leaving it out keeps it from making equal
    // poses compare as different.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[3 * r + c] = t.getBasis()[r][c];
    for (int c = 0; c < 3; ++c) out[9 + c] = t.getOrigin()[c];
}

// Gives 0 for a frozen axis and 1 for a free one, to be multiplied into velocities: with X frozen
// the result is (0, 1, 1).
btVector3 AxisFactor(uint8_t frozen) {
    return btVector3((frozen & kAxisX) ? 0.0f : 1.0f, (frozen & kAxisY) ? 0.0f : 1.0f,
                     (frozen & kAxisZ) ? 0.0f : 1.0f);
}

// Per sub-step factor so that the whole step decays velocity by 1 / (1 + drag * dt).
float DecayPerSubstep(float drag, float dt, int substeps) {
    // Needs substeps of at least 1. For drag 1, dt 0.02 and 4 sub-steps the factor is 1.02^(-1/4),
    // about 0.99506, and four of them multiply to 1/1.02, about 0.9804.
    if (drag <= 0.0f) return 1.0f;
    // Bodies share a few drag values and one step size: remember recent answers.
    struct Entry {
        // The -1 marks an empty entry: lookups happen for positive drag alone, so it cannot match.
        float drag = -1.0f, dt = -1.0f, factor = 1.0f;
        int substeps = 0;
    };
    // One cache per thread, so no lock is needed. When no entry matches, the four slots are
    // overwritten in turn.
    thread_local Entry cache[4];
    thread_local int next = 0;
    for (const Entry& e : cache)
        if (e.drag == drag && e.dt == dt && e.substeps == substeps) return e.factor;
    Entry& e = cache[next];
    next = (next + 1) % 4;
    e = {drag, dt, std::pow(1.0f + drag * dt, -1.0f / static_cast<float>(substeps)), substeps};
    return e.factor;
}

}  // namespace

// Mass is raised to at least 1e-6 because later code divides by it, and negative drag becomes 0.
PhysicsBody::PhysicsBody(PhysicsWorld& world, uint32_t id, const BodyDesc& desc)
    : world_(&world),
      id_(id),
      type_(desc.type),
      mass_(std::max(desc.mass, 1e-6f)),
      drag_(std::max(desc.drag, 0.0f)),
      angularDrag_(std::max(desc.angularDrag, 0.0f)),
      useGravity_(desc.useGravity),
      freezePosition_(desc.freezePosition & kAxisAll),
      freezeRotation_(desc.freezeRotation & kAxisAll),
      userData_(desc.userData) {
    compound_ = std::make_unique<btCompoundShape>(true, 0);
    motion_ = std::make_unique<KinematicMotionState>();
    pose_ = std::make_unique<BodyPoseCache>();
    pose_->comLocal = ToBt(comPosition_, comRotation_);
    pose_->comInverse = pose_->comLocal.inverse();
    // Must be set before the btRigidBody is made, since its constructor reads the starting pose
    // from the motion state.
    motion_->start = motion_->target = ToBt(desc.position, desc.rotation);
    // Zero mass is a placeholder; RebuildShape at the end sets the real mass and inertia along
    // with the shape.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, motion_.get(), compound_.get());
    rigid_ = std::make_unique<btRigidBody>(info);
    rigid_->setUserPointer(this);
    rigid_->setUserIndex(PhysicsWorld::kBodyTag);
    // Gravity, forces and drag are integrated by us before each sub-step.
    rigid_->setFlags(rigid_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rigid_->setDamping(0.0f, 0.0f);
    rigid_->setSleepingThresholds(0.05f, 0.05f);
    RebuildShape();
}

// Takes the body and its triggers' objects out of the Bullet world before the members that world
// points to are freed.
PhysicsBody::~PhysicsBody() {
    Remove();
}

const btTransform& PhysicsBody::ComLocal() const {
    return pose_->comLocal;
}

// Bullet's pose is object * comLocal, so the inverse is applied on the right. With a centre of
// mass at (0, 1, 0) and an unrotated body at (0, 3, 0), the object is at (0, 2, 0).
btTransform PhysicsBody::ObjectTransform() const {
    Settle();
    return rigid_->getWorldTransform() * pose_->comInverse;
}

const btTransform& PhysicsBody::BulletTransform() const {
    Settle();
    return rigid_->getWorldTransform();
}

const btTransform& PhysicsBody::ComInverse() const {
    return pose_->comInverse;
}

const BodyPoseCache& PhysicsBody::CachedFramePose() const {
    BodyPoseCache& c = *pose_;
    float key[12];
    TransformWords(BulletTransform(), key);
    // Compared bit for bit, so the answer is exactly what reading it afresh gives.
    if (c.valid && std::memcmp(key, c.key, sizeof key) == 0) return c;
    const btTransform t = ObjectTransform();
    c.position = ToGlm(t.getOrigin());
    c.rotation = ToGlm(t.getRotation());
    std::memcpy(c.key, key, sizeof key);
    c.valid = true;
    return c;
}

// A compound's child index equals the index in solids_, because RebuildShape adds children in that
// order. A lone shape is used without a compound, so its index is ignored; an index out of range
// falls back to the first solid.
PhysicsCollider* PhysicsBody::SolidAt(int childIndex) const {
    if (solids_.empty()) return nullptr;
    if (solids_.size() == 1) return solids_[0];
    if (childIndex >= 0 && childIndex < static_cast<int>(solids_.size())) return solids_[childIndex];
    return solids_[0];
}

void PhysicsBody::RebuildShape() {
    // Pose and velocities are read before anything changes. The old centre of mass is still in use
    // here, so the object stays where it is even if the new one lies elsewhere.
    const btTransform object = ObjectTransform();
    const btVector3 linear = rigid_->getLinearVelocity();
    const btVector3 angular = rigid_->getAngularVelocity();
    // Bullet sorts a body by its flags, mass and filter when it is added, so it has to be outside
    // the world while these change. Insert puts it back at the end if the body is enabled.
    Remove();

    const bool dynamic = type_ == BodyType::Dynamic;
    solids_.clear();
    for (PhysicsCollider* c : colliders_) {
        if (!c->enabled_ || c->trigger_ || !c->btShape_) continue;
        if (dynamic && c->Type() == ShapeType::Mesh) {
            world_->log_.Warning(
                "physics: a mesh collider on a dynamic body takes no part in its collisions");
            continue;
        }
        solids_.push_back(c);
    }
    // The compound does not own its children, so old pointers are cleared even when a single shape
    // will be used. Going from the end avoids reordering the rest.
    while (compound_->getNumChildShapes() > 0)
        compound_->removeChildShapeByIndex(compound_->getNumChildShapes() - 1);

    btCollisionShape* shape = compound_.get();
    btTransform com = btTransform::getIdentity();
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (solids_.size() == 1) {
        // One shape is used as is: exact inertia, and continuous collision for convex shapes.
        shape = solids_[0]->btShape_.get();
        com = solids_[0]->ShapeLocal();
        if (dynamic) shape->calculateLocalInertia(mass_, inertia);
    } else if (solids_.size() > 1) {
        for (PhysicsCollider* c : solids_) compound_->addChildShape(c->ShapeLocal(), c->btShape_.get());
        if (dynamic) {
            // Uniform density: mass shared by volume, frame moved to the principal axes.
            float volume = 0.0f;
            for (PhysicsCollider* c : solids_) volume += c->Volume();
            std::vector<btScalar> masses;
            // With mass 8 and volumes 1 and 3 the shares are 2 and 6. If the total volume is zero,
            // the solids get equal shares.
            for (PhysicsCollider* c : solids_)
                masses.push_back(volume > 0.0f ? mass_ * c->Volume() / volume
                                               : mass_ / static_cast<float>(solids_.size()));
            compound_->calculatePrincipalAxisTransform(masses.data(), com, inertia);
            // Children move into the new centre-of-mass frame, so com times a child's transform is
            // still its place in the object. Bounds are recomputed once after the loop instead of
            // per child.
            const btTransform toCom = com.inverse();
            for (int i = 0; i < static_cast<int>(solids_.size()); ++i)
                compound_->updateChildTransform(i, toCom * solids_[i]->ShapeLocal(), false);
            compound_->recalculateLocalAabb();
        }
    } else if (dynamic) {
        // A dynamic body without solids still needs inertia, as zero would give a zero inverse and
        // torque could not turn it. Mass 2 gives 0.2 on each axis.
        const float i = 0.1f * mass_;
        inertia = btVector3(i, i, i);
    }
    comPosition_ = ToGlm(com.getOrigin());
    comRotation_ = ToGlm(com.getRotation());
    pose_->comLocal = ToBt(comPosition_, comRotation_);
    pose_->comInverse = pose_->comLocal.inverse();
    // The same Bullet transform can now mean a different object pose, so comparing the key alone
    // would return a stale one.
    pose_->valid = false;

    rigid_->setCollisionShape(shape);
    rigid_->setMassProps(dynamic ? mass_ : 0.0f, inertia);
    // Must follow setMassProps, which marks a zero-mass body as static; a kinematic body would
    // otherwise keep that flag as well.
    int flags = rigid_->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (type_ == BodyType::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (type_ == BodyType::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rigid_->setCollisionFlags(flags);
    rigid_->setGravity(btVector3(0.0f, 0.0f, 0.0f));

    const btTransform bodyTransform = object * com;
    rigid_->setCenterOfMassTransform(bodyTransform);
    motion_->start = motion_->target = bodyTransform;
    motion_->fraction = 1.0f;
    // Only kinematic bodies take their pose from the motion state; without one Bullet skips
    // handing every moving body's interpolated pose to it after each step.
    rigid_->setMotionState(type_ == BodyType::Kinematic ? motion_.get() : nullptr);
    rigid_->setLinearVelocity(dynamic ? linear : btVector3(0.0f, 0.0f, 0.0f));
    rigid_->setAngularVelocity(dynamic ? angular : btVector3(0.0f, 0.0f, 0.0f));
    frozenAt_ = ToGlm(bodyTransform.getOrigin());

    // A Bullet body has a single friction and bounciness, so the first solid's values stand for
    // the whole body.
    const PhysicsCollider* material = solids_.empty() ? nullptr : solids_[0];
    rigid_->setFriction(material ? material->friction_ : 0.6f);
    rigid_->setRestitution(material ? material->bounciness_ : 0.0f);

    // Continuous collision for a single convex shape: sweep a sphere a little smaller than the
    // shape whenever a sub-step moves it more than half of that size.
    float extent = 0.0f;
    if (dynamic && solids_.size() == 1) {
        const ColliderShape& s = solids_[0]->shape_;
        if (s.type == ShapeType::Sphere || s.type == ShapeType::Capsule) extent = s.radius;
        if (s.type == ShapeType::Box) extent = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
    }
    // A sphere of radius 0.5 gets threshold 0.25 and swept radius 0.45. An extent of 0, as for
    // compounds and meshes, turns the sweep off in Bullet.
    rigid_->setCcdMotionThreshold(0.5f * extent);
    rigid_->setCcdSweptSphereRadius(0.9f * extent);

    ApplyFactors();
    rigid_->updateInertiaTensor();
    Insert();
    Changed();
}

void PhysicsBody::ApplyFactors() {
    Settle();
    rigid_->setLinearFactor(AxisFactor(freezePosition_));
    rigid_->setAngularFactor(AxisFactor(freezeRotation_));
    // Bullet's factors limit what impulses add, not the velocity already there, so that is cut
    // here: with Y frozen, (1, 2, 3) becomes (1, 0, 3).
    rigid_->setLinearVelocity(rigid_->getLinearVelocity() * rigid_->getLinearFactor());
    rigid_->setAngularVelocity(rigid_->getAngularVelocity() * rigid_->getAngularFactor());
    Changed();
}

void PhysicsBody::Insert() {
    Settle();
    if (inWorld_ || !enabled_) return;
    uint32_t group = 0, mask = 0;
    // The body has one filter, the union over its solids' layers. Without solids both words stay 0
    // and it collides with nothing, yet still moves.
    for (const PhysicsCollider* c : solids_) {
        group |= world_->LayerGroup(c->layer_);
        mask |= world_->LayerMask(c->layer_);
    }
    world_->Bullet().addRigidBody(rigid_.get(), static_cast<int>(group), static_cast<int>(mask));
    // The state is forced because plain setActivationState refuses to leave DISABLE_DEACTIVATION,
    // which a formerly kinematic body still has.
    switch (type_) {
        case BodyType::Dynamic:
            rigid_->forceActivationState(ACTIVE_TAG);
            rigid_->setDeactivationTime(0.0f);
            break;
        case BodyType::Kinematic:
            // Bullet skips sleeping bodies when it reads kinematic poses, so this one must not
            // fall asleep.
            rigid_->forceActivationState(DISABLE_DEACTIVATION);
            break;
        case BodyType::Static:
            rigid_->forceActivationState(ISLAND_SLEEPING);
            break;
    }
    inWorld_ = true;
    for (PhysicsCollider* c : colliders_)
        if (c->trigger_) c->UpdateOwnObject();
}

void PhysicsBody::Remove() {
    Settle();
    // Runs before the inWorld_ test, so trigger objects are dropped even when the body itself is
    // not in the world.
    for (PhysicsCollider* c : colliders_)
        if (c->trigger_) c->RemoveOwnObject();
    if (!inWorld_) return;
    world_->Bullet().removeRigidBody(rigid_.get());
    inWorld_ = false;
}

void PhysicsBody::SetType(BodyType type) {
    if (type == type_) return;
    type_ = type;
    // A target set by MoveKinematic under the old type must not move the body later.
    hasTarget_ = false;
    RebuildShape();
}

void PhysicsBody::SetMass(float mass) {
    mass_ = std::max(mass, 1e-6f);
    // Inertia depends on mass and has to be worked out again from the shapes.
    RebuildShape();
}

void PhysicsBody::SetDrag(float drag) {
    drag_ = std::max(drag, 0.0f);
}

void PhysicsBody::SetAngularDrag(float drag) {
    angularDrag_ = std::max(drag, 0.0f);
}

void PhysicsBody::SetUseGravity(bool use) {
    useGravity_ = use;
    // BeforeSubstep adds gravity to active bodies only, so a sleeping one would otherwise not
    // react to the change.
    WakeUp();
}

void PhysicsBody::SetFrozenPosition(uint8_t axes) {
    freezePosition_ = axes & kAxisAll;
    // AfterSubstep holds frozen axes at this point, so freezing pins the centre of mass where it
    // is now, not where it was at the last rebuild.
    frozenAt_ = CenterOfMass();
    ApplyFactors();
}

void PhysicsBody::SetFrozenRotation(uint8_t axes) {
    freezeRotation_ = axes & kAxisAll;
    ApplyFactors();
}

glm::vec3 PhysicsBody::Position() const {
    return CachedFramePose().position;
}

glm::quat PhysicsBody::Rotation() const {
    return CachedFramePose().rotation;
}

void PhysicsBody::FramePose(glm::vec3& position, glm::quat& rotation) const {
    const BodyPoseCache& c = CachedFramePose();
    position = c.position;
    rotation = c.rotation;
}

// Teleports the object frame and leaves the velocities alone.
void PhysicsBody::SetPose(glm::vec3 position, glm::quat rotation) {
    Settle();
    MovePose(ToBt(position, rotation) * ComLocal());
}

void PhysicsBody::SetState(glm::vec3 position, glm::quat rotation, glm::vec3 linearVelocity,
                           glm::vec3 angularVelocity) {
    Settle();
    MovePose(ToBt(position, rotation) * ComLocal());
    if (type_ != BodyType::Dynamic) return;
    // MovePose woke the body already.
    rigid_->setLinearVelocity(ToBt(linearVelocity) * rigid_->getLinearFactor());
    rigid_->setAngularVelocity(ToBt(angularVelocity) * rigid_->getAngularFactor());
}

// Takes a centre-of-mass pose, not an object pose. It also drops any pending kinematic target.
void PhysicsBody::MovePose(const btTransform& t) {
    rigid_->setCenterOfMassTransform(t);
    // Only a kinematic body hands Bullet its pose through the motion state; a body turned
    // kinematic gets its motion state reset with the shape.
    if (type_ == BodyType::Kinematic) {
        motion_->start = motion_->target = t;
        motion_->fraction = 1.0f;
    }
    Changed();
    hasTarget_ = false;
    fromBulletStep_ = false;
    // Without this, AfterSubstep would pull the frozen axes back to where they were before the
    // teleport.
    frozenAt_ = ToGlm(t.getOrigin());
    if (!inWorld_) return;
    // Refreshes the broadphase box now, so that queries made before the next step find the body at
    // its new place.
    world_->Bullet().updateSingleAabb(rigid_.get());
    if (type_ != BodyType::Static) rigid_->activate(true);
    for (PhysicsCollider* c : colliders_)
        if (c->trigger_) c->SyncOwnObjectPose();
}

// A kinematic body does not move here: the target waits for BeginStep, and a later call before
// then replaces it. Other types jump at once.
void PhysicsBody::MoveKinematic(glm::vec3 position, glm::quat rotation) {
    if (type_ != BodyType::Kinematic) {
        SetPose(position, rotation);
        return;
    }
    hasTarget_ = true;
    targetPosition_ = position;
    targetRotation_ = rotation;
}

glm::vec3 PhysicsBody::LinearVelocity() const {
    Settle();
    return ToGlm(rigid_->getLinearVelocity());
}

void PhysicsBody::SetLinearVelocity(glm::vec3 velocity) {
    if (type_ != BodyType::Dynamic) return;
    Settle();
    rigid_->setLinearVelocity(ToBt(velocity) * rigid_->getLinearFactor());
    Changed();
    WakeUp();
}

glm::vec3 PhysicsBody::AngularVelocity() const {
    Settle();
    return ToGlm(rigid_->getAngularVelocity());
}

void PhysicsBody::SetAngularVelocity(glm::vec3 velocity) {
    if (type_ != BodyType::Dynamic) return;
    Settle();
    rigid_->setAngularVelocity(ToBt(velocity) * rigid_->getAngularFactor());
    Changed();
    WakeUp();
}

// Only adds to sums; BeginStep applies impulse_ once, and BeforeSubstep applies force_ in each
// sub-step. The mass-independent modes multiply by mass to cancel the later division: with mass 2,
// an acceleration of 3 is stored as force 6 and gives 6 / 2 = 3.
void PhysicsBody::AddForce(glm::vec3 force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            force_ += force;
            break;
        case ForceMode::Acceleration:
            force_ += force * mass_;
            break;
        case ForceMode::Impulse:
            impulse_ += force;
            break;
        case ForceMode::VelocityChange:
            impulse_ += force * mass_;
            break;
    }
}

void PhysicsBody::AddTorque(glm::vec3 torque) {
    torque_ += torque;
}

glm::vec3 PhysicsBody::CenterOfMass() const {
    Settle();
    return ToGlm(rigid_->getCenterOfMassPosition());
}

float PhysicsBody::InverseMass() const {
    // Zero for static and kinematic bodies means that no impulse can move them.
    return type_ == BodyType::Dynamic ? rigid_->getInvMass() : 0.0f;
}

glm::mat3 PhysicsBody::InverseInertiaWorld() const {
    if (type_ != BodyType::Dynamic) return glm::mat3(0.0f);
    Settle();
    const btVector3 f = rigid_->getAngularFactor();
    const btMatrix3x3 scale(f.x(), 0, 0, 0, f.y(), 0, 0, 0, f.z());
    // Scaling on both sides clears the row and the column of a frozen axis and keeps the matrix
    // symmetric.
    return ToGlm(scale * rigid_->getInvInertiaTensorWorld() * scale);
}

glm::vec3 PhysicsBody::PointVelocity(glm::vec3 worldPoint) const {
    Settle();
    // Linear velocity plus spin cross the offset from the centre of mass: spin (0, 1, 0) at offset
    // (1, 0, 0) adds (0, 0, -1).
    return ToGlm(rigid_->getVelocityInLocalPoint(ToBt(worldPoint) - rigid_->getCenterOfMassPosition()));
}

void PhysicsBody::ApplyImpulse(glm::vec3 impulse, glm::vec3 worldPoint) {
    if (type_ != BodyType::Dynamic) return;
    Settle();
    // Changes velocity at once, unlike AddForce. The offset from the centre of mass decides how
    // much becomes spin.
    rigid_->applyImpulse(ToBt(impulse), ToBt(worldPoint) - rigid_->getCenterOfMassPosition());
    Changed();
    WakeUp();
}

void PhysicsBody::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    Settle();
    Changed();
    if (enabled) {
        // Set before Insert, which does nothing for a disabled body.
        enabled_ = true;
        Insert();
        return;
    }
    Remove();
    enabled_ = false;
    for (PhysicsCollider* c : colliders_) world_->Forget(*c);
}

float PhysicsBody::Lead() const {
    return world_->BodyLead();
}

float PhysicsBody::Elapsed() const {
    return world_->BodyElapsed();
}

bool PhysicsBody::IsSleeping() const {
    // Also true for a static body in the world, since Insert gives it this state.
    return rigid_->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsBody::WakeUp() {
    if (inWorld_ && type_ == BodyType::Dynamic) rigid_->activate(true);
}

void PhysicsBody::BeginStep(float dt, int substeps) {
    Settle();
    if (!inWorld_) return;
    Changed();
    if (type_ == BodyType::Dynamic) {
        if (impulse_ != glm::vec3(0.0f)) {
            // Woken first, because a sleeping body would not be moved by the new velocity.
            rigid_->activate(true);
            rigid_->applyCentralImpulse(ToBt(impulse_));
        }
        if (force_ != glm::vec3(0.0f) || torque_ != glm::vec3(0.0f)) rigid_->activate(true);
        linearDecay_ = DecayPerSubstep(drag_, dt, substeps);
        angularDecay_ = DecayPerSubstep(angularDrag_, dt, substeps);
    } else if (type_ == BodyType::Kinematic) {
        motion_->start = rigid_->getWorldTransform();
        // Without a new target the body stays put. The target is used up here, so continued motion
        // needs MoveKinematic before every step.
        motion_->target = hasTarget_ ? ToBt(targetPosition_, targetRotation_) * ComLocal() : motion_->start;
        motion_->fraction = 0.0f;
        hasTarget_ = false;
        btVector3 linear, angular;
        // Gives the steady velocity that covers the way in the whole step: 0.1 units in 0.02 s is
        // 5 units per second.
        btTransformUtil::calculateVelocity(motion_->start, motion_->target, dt, linear, angular);
        stepLinear_ = ToGlm(linear);
        stepAngular_ = ToGlm(angular);
    }
    impulse_ = glm::vec3(0.0f);
}

void PhysicsBody::BeforeSubstep(int index, int count, float h) {
    // Bullet steps from what the sub-steps left.
    Settle();
    if (!inWorld_) return;
    Changed();
    if (type_ == BodyType::Kinematic) {
        // The pose is that of the sub-step's end: with 4 sub-steps the fractions are 0.25, 0.5,
        // 0.75 and 1.
        motion_->fraction = static_cast<float>(index + 1) / static_cast<float>(count);
        return;
    }
    stepAcceleration_ = glm::vec3(0.0f);
    fromBulletStep_ = true;
    if (type_ != BodyType::Dynamic) return;
    if (rigid_->isActive()) {
        const glm::vec3 acceleration = (useGravity_ ? world_->Gravity() : glm::vec3(0.0f)) + force_ / mass_;
        stepAcceleration_ = acceleration * ToGlm(rigid_->getLinearFactor());
        // Acceleration goes in before drag, and Bullet then moves the body with the result. From
        // rest, with -10 along Y and h 0.005, the speed is -0.05 before the decay factor.
        btVector3 v = rigid_->getLinearVelocity() + ToBt(acceleration * h) * rigid_->getLinearFactor();
        btVector3 w = rigid_->getAngularVelocity();
        if (torque_ != glm::vec3(0.0f))
            w += (rigid_->getInvInertiaTensorWorld() * ToBt(torque_ * h)) * rigid_->getAngularFactor();
        rigid_->setLinearVelocity(v * linearDecay_);
        rigid_->setAngularVelocity(w * angularDecay_);
    }
    // Recorded after forces and drag, so these are the velocities Bullet's sub-step starts from.
    stepLinear_ = LinearVelocity();
    stepAngular_ = AngularVelocity();
}

void PhysicsBody::AfterSubstep() {
    // Bullet's step has moved the body.
    Changed();
    if (!inWorld_) return;
    if (type_ == BodyType::Dynamic && freezePosition_ != 0) {
        // Hold the frozen coordinates exactly; the solver's position correction may nudge them.
        btTransform& t = rigid_->getWorldTransform();
        btVector3 o = t.getOrigin();
        bool moved = false;
        for (int a = 0; a < 3; ++a) {
            // Relies on the axis bits being in x, y, z order from bit 0.
            if ((freezePosition_ & (1 << a)) && o[a] != frozenAt_[a]) {
                o[a] = frozenAt_[a];
                moved = true;
            }
        }
        if (moved) {
            t.setOrigin(o);
            // Bullet keeps a second transform for interpolation, which would otherwise still hold
            // the nudged position.
            rigid_->getInterpolationWorldTransform().setOrigin(o);
        }
    }
    if (type_ == BodyType::Dynamic && freezeRotation_ != 0)
        rigid_->setAngularVelocity(rigid_->getAngularVelocity() * rigid_->getAngularFactor());
    if (type_ != BodyType::Static) {
        for (PhysicsCollider* c : colliders_)
            if (c->trigger_) c->SyncOwnObjectPose();
    }
}

void PhysicsBody::EndStep() {
    Settle();
    // Cleared after the last sub-step rather than in BeginStep, since every sub-step applies them.
    force_ = glm::vec3(0.0f);
    torque_ = glm::vec3(0.0f);
}

}  // namespace rc
