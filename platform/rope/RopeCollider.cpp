#include "platform/rope/RopeCollider.h"

#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RopeCollider, "RopeCollider") {
    t.Field("SourceCollider", &RopeCollider::SourceCollider).Field("Filter", &RopeCollider::Filter);
}

std::vector<RopeCollider*>& RopeCollider::Registry() {
    static std::vector<RopeCollider*> all;
    return all;
}

void RopeCollider::OnEnable() {
    auto& all = Registry();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void RopeCollider::OnDisable() { Unlist(); }

RopeCollider::~RopeCollider() { Unlist(); }

void RopeCollider::Unlist() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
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
