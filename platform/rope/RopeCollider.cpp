/*
 * Publishes the component in the scene's RopeColliderSet while it is enabled and resolves which
 * physics collider it stands for. The set holds raw pointers, so both disabling and destruction
 * take the entry out again through Unlist.
 */
#include "platform/rope/RopeCollider.h"

#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/rope/RopeColliderSet.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RopeCollider, "RopeCollider") {
    t.Field("SourceCollider", &RopeCollider::SourceCollider).Field("Filter", &RopeCollider::Filter);
}

void RopeCollider::OnEnable() {
    if (listedIn_) return;
    listedIn_ = GetScene().System<RopeColliderSet>();
    if (listedIn_) listedIn_->Add(*this);
}

void RopeCollider::OnDisable() {
    Unlist();
}

RopeCollider::~RopeCollider() {
    Unlist();
}

void RopeCollider::Unlist() {
    // Clearing the pointer lets OnDisable and the destructor both run, and lets OnEnable list the
    // component again.
    if (listedIn_) listedIn_->Remove(*this);
    listedIn_ = nullptr;
}

Collider* RopeCollider::GetSourceCollider() const {
    if (Collider* c = SourceCollider.Get()) return c;
    return GetComponent<Collider>();
}

PhysicsCollider* RopeCollider::Handle() const {
    const Collider* c = GetSourceCollider();
    return c && c->IsActiveAndEnabled() ? c->Handle() : nullptr;
}

}  // namespace rc
