/*
 * Keeps one collider in the physics world matched to a scene component. Connecting builds a
 * description from the component's fields and transform scale, looks up the hierarchy for a
 * rigidbody, and creates a handle posed relative to that body, or in world space without one.
 * Later syncs compare the same description and pose with the handle and push only differences.
 * Version and topology stamps let a sync skip the pose work, and the queries at the end answer
 * from the handle, with fallbacks while there is none.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/CollisionFilter.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/DataLimits.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {
namespace {

bool SameShape(const ColliderShape& a, const ColliderShape& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case ShapeType::Box:
            return a.halfExtents == b.halfExtents;
        case ShapeType::Sphere:
            return a.radius == b.radius;
        case ShapeType::Capsule:
            return a.radius == b.radius && a.height == b.height;
        case ShapeType::Mesh:
            return a.mesh == b.mesh;
    }
    return false;
}

// Poses recomputed from transforms carry rounding noise; only real moves count.
bool SamePose(glm::vec3 p0, glm::quat q0, glm::vec3 p1, glm::quat q1) {
    // The tolerance grows with distance from the origin, as float rounding does: 1e-5 up to length
    // 1, 0.01 at length 1000.
    const float tolerance = 1e-5f * std::max(1.0f, glm::length(p1));
    // q and -q are the same rotation, hence the absolute value. The limit lets through a turn of
    // about 0.16 degrees.
    return glm::length(p0 - p1) <= tolerance && std::fabs(glm::dot(q0, q1)) >= 1.0f - 1e-6f;
}

}  // namespace

RC_REGISTER(Collider, "Collider") {
    t.Field("IsTrigger", &Collider::IsTrigger)
        .Field("Center", &Collider::Center)
        .Within(-DataLimits::WorldExtent, DataLimits::WorldExtent)
        .Field("Layer", &Collider::Layer)
        .Field("Friction", &Collider::Friction)
        .Field("Bounciness", &Collider::Bounciness);
}

Collider::~Collider() {
    Disconnect(true);
}

void Collider::OnEnable() {
    // Connecting twice would overwrite handle_ and lose the first collider.
    if (system_ != nullptr) return;
    if (PhysicsSystem* s = GetScene().System<PhysicsSystem>()) Connect(*s);
}

void Collider::OnDisable() {
    Disconnect(true);
}

void Collider::Connect(PhysicsSystem& system) {
    // Must be set before FindRigidbody below, which accepts only bodies of this same system.
    system_ = &system;
    foundStamp_ = 0;  // a new system counts its topology afresh
    system.AddCollider(*this);
    ColliderDesc d = Describe();
    Rigidbody* body = FindRigidbody();
    Frame(body, d.position, d.rotation);
    handle_ = system.World().CreateCollider(d, body != nullptr ? body->Handle() : nullptr);
    seenVersion_ = GetTransform().Version();
    seenTopology_ = system.Topology();
}

// Repeated calls are harmless, since system_ is null after the first. With destroyHandle false the
// handle is only forgotten, not destroyed here.
void Collider::Disconnect(bool destroyHandle) {
    if (system_ != nullptr) {
        system_->RemoveCollider(*this);
        if (destroyHandle && handle_ != nullptr) system_->World().DestroyCollider(handle_);
    }
    handle_ = nullptr;
    system_ = nullptr;
}

ColliderDesc Collider::Describe() const {
    ColliderDesc d;
    const glm::vec3 scale = glm::abs(GetTransform().LossyScale());
    d.shape = ScaledShape(scale);
    // Frame multiplies ShapeRotation into the pose, so the centre is turned back by it here; the
    // two cancel and Center stays in the object's own axes.
    d.center = glm::inverse(ShapeRotation()) * (Center * scale);
    d.isTrigger = IsTrigger;
    d.layer = CollisionLayers::Valid(Layer) ? Layer : 0;
    d.friction = Friction;
    d.bounciness = Bounciness;
    d.userData = const_cast<Collider*>(this);
    return d;
}

Rigidbody* Collider::FindRigidbody() const {
    // The answer changes only with the hierarchy (structure stamp) or with bodies joining and
    // leaving the system (topology); moving bodies sync every step, so remember it.
    const uint64_t stamp = GetScene().StructureStamp();
    const uint32_t topology = system_ != nullptr ? system_->Topology() : 0;
    if (foundStamp_ == stamp && foundTopology_ == topology) return foundBody_;
    foundBody_ = nullptr;
    for (const SceneObject* o = &GameObject(); o != nullptr; o = o->Parent()) {
        Rigidbody* rb = o->GetComponent<Rigidbody>();
        // A body without a handle in this system is passed over, and the search goes on to the
        // parents.
        if (rb != nullptr && rb->handle_ != nullptr && rb->system_ == system_) {
            foundBody_ = rb;
            break;
        }
    }
    foundStamp_ = stamp;
    foundTopology_ = topology;
    return foundBody_;
}

void Collider::Frame(const Rigidbody* body, glm::vec3& position, glm::quat& rotation) const {
    const Transform& t = GetTransform();
    position = t.Position();
    rotation = t.Rotation() * ShapeRotation();
    if (body == nullptr) return;
    const Transform& bt = body->GetTransform();
    const glm::quat toBody = glm::inverse(bt.Rotation());
    // Example: body at (10,0,0) turned 90 degrees about z, collider at (10,2,0): the offset
    // (0,2,0) becomes (2,0,0) in the body's axes.
    position = toBody * (position - bt.Position());
    rotation = toBody * rotation;
}

void Collider::Sync(bool force) {
    if (handle_ == nullptr) return;
    PhysicsCollider& h = *handle_;
    const ColliderDesc d = Describe();
    if (!SameShape(h.Shape(), d.shape)) h.SetShape(d.shape);
    if (h.Center() != d.center) h.SetCenter(d.center);
    if (h.IsTrigger() != d.isTrigger) h.SetTrigger(d.isTrigger);
    if (h.Layer() != d.layer) h.SetLayer(d.layer);
    if (h.Friction() != d.friction) h.SetFriction(d.friction);
    if (h.Bounciness() != d.bounciness) h.SetBounciness(d.bounciness);

    const uint32_t version = GetTransform().Version();
    // Fields and scale were compared above on every call; only the body search and pose are
    // skipped here.
    if (!force && version == seenVersion_ && system_->Topology() == seenTopology_) return;
    Rigidbody* body = FindRigidbody();
    PhysicsBody* handleBody = body != nullptr ? body->handle_ : nullptr;
    glm::vec3 p;
    glm::quat q;
    Frame(body, p, q);
    if (h.Body() != handleBody) {
        // Attaching passes the new pose too, so no separate SetPose is needed.
        system_->World().AttachCollider(h, handleBody, p, q);
    } else if (!SamePose(h.FramePosition(), h.FrameRotation(), p, q)) {
        // The comparison is with the handle's pose, not the last transform seen, so tiny moves add
        // up until they pass the tolerance.
        h.SetPose(p, q);
    }
    seenVersion_ = version;
    seenTopology_ = system_->Topology();
}

void Collider::Refresh() {
    Sync(true);
}

Aabb Collider::Bounds() const {
    if (handle_ != nullptr) return handle_->Bounds();
    const glm::vec3 p = GetTransform().Position();
    // Without a handle the box has zero size and ignores Center.
    return {p, p};
}

glm::vec3 Collider::ClosestPoint(glm::vec3 point) const {
    return handle_ != nullptr ? handle_->ClosestPoint(point) : point;
}

Rigidbody* Collider::AttachedRigidbody() const {
    if (handle_ == nullptr || handle_->Body() == nullptr) return nullptr;
    // Reads the body the handle is attached to, so a hierarchy change shows only after the next
    // sync.
    return static_cast<Rigidbody*>(handle_->Body()->UserData());
}

uint32_t Collider::FilterWord() const {
    if (handle_ != nullptr) return handle_->FilterWord();
    return LayerFilterWord(Layer, 0xFFFFFFFFu);
}

}  // namespace rc
