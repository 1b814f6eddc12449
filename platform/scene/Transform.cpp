/*
 * Keeps a scene object's local placement and derives its world pose lazily. Setters store local
 * values and mark the whole subtree stale; the first world-space read recomputes, pulling fresh
 * ancestor poses up the parent chain. World-space setters convert through the parent and end in
 * the local setters, so they invalidate the same way.
 */
#include "platform/scene/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/SceneObject.h"

namespace rc {

Transform* Transform::Parent() const {
    SceneObject* p = owner_->Parent();
    return p ? &p->GetTransform() : nullptr;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    MarkDirty();
}
void Transform::SetLocal(const glm::vec3& p, const glm::quat& q, const glm::vec3& s) {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
    localScale_ = s;
    MarkDirty();
}

void Transform::MarkDirty() {
    // Counts up even when already dirty, so a cache comparing versions sees changes made between
    // two reads.
    ++version_;
    if (dirty_) {
        // Descendants may still be clean if they were read since; walk them anyway.
    }
    dirty_ = true;
    for (SceneObject* c : owner_->Children()) c->GetTransform().MarkDirty();
}

void Transform::Recompute() const {
    // Scale applies first, then rotation, then translation: unrotated, with scale 2 and position
    // (5,0,0), local (1,0,0) maps to (7,0,0).
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    if (Transform* p = Parent()) {
        world_ = p->LocalToWorld() * local;
        worldRotation_ = glm::normalize(p->Rotation() * localRotation_);
        worldScale_ = p->LossyScale() * localScale_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
    // The inverse is rebuilt only on demand, so reads of the forward pose never pay for it.
    inverseValid_ = false;
}

const glm::mat4& Transform::LocalToWorld() const {
    if (dirty_) Recompute();
    return world_;
}

const glm::mat4& Transform::WorldToLocal() const {
    // Children placed in world space ask their parent for this every time they move.
    if (dirty_) Recompute();
    if (!inverseValid_) {
        // Needs an invertible matrix, so no scale on the chain may be zero.
        worldToLocal_ = glm::inverse(world_);
        inverseValid_ = true;
    }
    return worldToLocal_;
}

glm::vec3 Transform::Position() const {
    return glm::vec3(LocalToWorld()[3]);
}

glm::quat Transform::Rotation() const {
    if (dirty_) Recompute();
    return worldRotation_;
}

glm::vec3 Transform::LossyScale() const {
    if (dirty_) Recompute();
    return worldScale_;
}

// Under an unrotated parent at (10,0,0) with scale 2, world (14,0,0) is stored as local (2,0,0).
void Transform::SetPosition(const glm::vec3& p) {
    if (Transform* parent = Parent())
        SetLocalPosition(glm::vec3(parent->WorldToLocal() * glm::vec4(p, 1.0f)));
    else
        SetLocalPosition(p);
}

void Transform::SetRotation(const glm::quat& q) {
    if (Transform* parent = Parent())
        SetLocalRotation(glm::inverse(parent->Rotation()) * q);
    else
        SetLocalRotation(q);
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    SetRotation(q);
    SetPosition(p);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(WorldToLocal() * glm::vec4(p, 1.0f));
}

}  // namespace rc
