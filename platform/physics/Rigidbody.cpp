/*
 * Ties a scene object's transform and public fields to a body in the physics world. Connect
 * creates the body from the current fields, Sync pushes later field and transform changes into it,
 * and WriteBack copies the simulated pose back to the transform. writtenVersion_ holds the
 * transform version last exchanged, which is how Sync tells an outside move from the component's
 * own write. Without a body, the queries return fallbacks and the setters do nothing.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

// These names are the component's reflected interface; the body handle, system pointer and version
// are runtime state and are not listed.
RC_REGISTER(Rigidbody, "Rigidbody") {
    t.Field("Mass", &Rigidbody::Mass)
        .Field("Drag", &Rigidbody::Drag)
        .Field("AngularDrag", &Rigidbody::AngularDrag)
        .Field("UseGravity", &Rigidbody::UseGravity)
        .Field("IsKinematic", &Rigidbody::IsKinematic)
        .Field("FreezePositionX", &Rigidbody::FreezePositionX)
        .Field("FreezePositionY", &Rigidbody::FreezePositionY)
        .Field("FreezePositionZ", &Rigidbody::FreezePositionZ)
        .Field("FreezeRotationX", &Rigidbody::FreezeRotationX)
        .Field("FreezeRotationY", &Rigidbody::FreezeRotationY)
        .Field("FreezeRotationZ", &Rigidbody::FreezeRotationZ)
        .Op("WakeUp", &Rigidbody::WakeUp);
}

// Does no harm after OnDisable, since Disconnect then finds system_ null.
Rigidbody::~Rigidbody() {
    Disconnect(true);
}

void Rigidbody::OnEnable() {
    if (system_ != nullptr) return;
    // Without a physics system in the scene the component stays unconnected, with handle_ null.
    if (PhysicsSystem* s = GetScene().System<PhysicsSystem>()) Connect(*s);
}

void Rigidbody::OnDisable() {
    Disconnect(true);
}

uint8_t Rigidbody::FrozenPosition() const {
    // Freezing X and Z gives 1 | 4 = 5.
    return static_cast<uint8_t>((FreezePositionX ? kAxisX : 0) | (FreezePositionY ? kAxisY : 0) |
                                (FreezePositionZ ? kAxisZ : 0));
}

uint8_t Rigidbody::FrozenRotation() const {
    return static_cast<uint8_t>((FreezeRotationX ? kAxisX : 0) | (FreezeRotationY ? kAxisY : 0) |
                                (FreezeRotationZ ? kAxisZ : 0));
}

BodyDesc Rigidbody::Describe() const {
    BodyDesc d;
    d.type = IsKinematic ? BodyType::Kinematic : BodyType::Dynamic;
    d.mass = Mass;
    d.drag = Drag;
    d.angularDrag = AngularDrag;
    d.useGravity = UseGravity;
    d.freezePosition = FrozenPosition();
    d.freezeRotation = FrozenRotation();
    d.position = GetTransform().Position();
    d.rotation = GetTransform().Rotation();
    // The const_cast is needed because userData is a plain void pointer, while Describe is const.
    d.userData = const_cast<Rigidbody*>(this);
    return d;
}

void Rigidbody::Connect(PhysicsSystem& system) {
    system_ = &system;
    handle_ = system.World().CreateBody(Describe());
    system.AddBody(*this);
    // The body was created at this pose, so recording the version keeps the first Sync from
    // treating it as an outside move.
    writtenVersion_ = GetTransform().Version();
    // The colliders below that are already in the world join this body now.
    for (Collider* c : GameObject().GetComponentsInChildren<Collider>())
        if (c->system_ == system_) c->Sync(true);
}

// With destroyHandle false the pointer is dropped and the body is left alone, for a caller that
// deals with the body itself. Both pointers end null, so a second call does nothing.
void Rigidbody::Disconnect(bool destroyHandle) {
    if (system_ != nullptr) {
        // Its colliders stay in place as static ones until the next sync re-homes them.
        if (destroyHandle && handle_ != nullptr) system_->World().DestroyBody(handle_);
        system_->RemoveBody(*this);
    }
    handle_ = nullptr;
    system_ = nullptr;
}

void Rigidbody::Sync() {
    if (handle_ == nullptr) return;
    PhysicsBody& b = *handle_;
    const BodyType type = IsKinematic ? BodyType::Kinematic : BodyType::Dynamic;
    if (b.Type() != type) b.SetType(type);
    // Fields are compared in clamped form: a Drag of -1 counts as 0, so a body already at 0 is not
    // set again on each sync.
    if (b.Mass() != std::max(Mass, 1e-6f)) b.SetMass(Mass);
    if (b.Drag() != std::max(Drag, 0.0f)) b.SetDrag(Drag);
    if (b.AngularDrag() != std::max(AngularDrag, 0.0f)) b.SetAngularDrag(AngularDrag);
    if (b.UseGravity() != UseGravity) b.SetUseGravity(UseGravity);
    if (b.FrozenPosition() != FrozenPosition()) b.SetFrozenPosition(FrozenPosition());
    if (b.FrozenRotation() != FrozenRotation()) b.SetFrozenRotation(FrozenRotation());
    // A transform moved by anyone else: kinematic bodies travel there, dynamic ones jump.
    const Transform& t = GetTransform();
    // Versions are compared instead of poses, so setting the transform to the same place may also
    // count as a move if it raises the version.
    if (t.Version() != writtenVersion_) {
        if (type == BodyType::Kinematic)
            b.MoveKinematic(t.Position(), t.Rotation());
        else
            b.SetPose(t.Position(), t.Rotation());
        writtenVersion_ = t.Version();
    }
}

void Rigidbody::WriteBack() {
    // Kinematic bodies take their pose from the transform, so nothing is written back for them,
    // and a sleeping body has not moved.
    if (handle_ == nullptr || handle_->Type() != BodyType::Dynamic || handle_->IsSleeping()) return;
    Transform& t = GetTransform();
    glm::vec3 position;
    glm::quat rotation;
    handle_->FramePose(position, rotation);
    t.SetPositionAndRotation(position, rotation);
    // Must follow the write; otherwise the next Sync would see a new version and teleport the body
    // to the pose it had just produced.
    writtenVersion_ = t.Version();
}

// The body is synced before its colliders, so that they update against its current type and pose.
void Rigidbody::Refresh() {
    if (system_ == nullptr) return;
    Sync();
    for (Collider* c : GameObject().GetComponentsInChildren<Collider>())
        if (c->system_ == system_) c->Sync(true);
}

glm::vec3 Rigidbody::Velocity() const {
    return handle_ ? handle_->LinearVelocity() : glm::vec3(0.0f);
}

void Rigidbody::SetVelocity(glm::vec3 velocity) {
    Sync();  // a body just made dynamic takes the velocity
    if (handle_) handle_->SetLinearVelocity(velocity);
}

glm::vec3 Rigidbody::AngularVelocity() const {
    return handle_ ? handle_->AngularVelocity() : glm::vec3(0.0f);
}

void Rigidbody::SetAngularVelocity(glm::vec3 velocity) {
    Sync();
    if (handle_) handle_->SetAngularVelocity(velocity);
}

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
    // Tests the field rather than the body's type, so forces are dropped as soon as IsKinematic is
    // set, even before the next Sync.
    if (handle_ && !IsKinematic) handle_->AddForce(force, mode);
}

void Rigidbody::AddTorque(glm::vec3 torque) {
    if (handle_ && !IsKinematic) handle_->AddTorque(torque);
}

glm::vec3 Rigidbody::WorldCenterOfMass() const {
    // Falls back to the object's origin while there is no body.
    return handle_ ? handle_->CenterOfMass() : GetTransform().Position();
}

bool Rigidbody::IsSleeping() const {
    return handle_ != nullptr && handle_->IsSleeping();
}

void Rigidbody::WakeUp() {
    if (handle_) handle_->WakeUp();
}

}  // namespace rc
