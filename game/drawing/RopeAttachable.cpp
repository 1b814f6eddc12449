/*
 * Prepares an object for attachment at edit time and changes its physics state at run time.
 * SetUpAttachable stores the references, Awake holds the body still and gathers the rope colliders
 * again, and the two rope operations then work on those stored references. Mass and Drag reach the
 * body through OnValidate, once isSetUp is true.
 */
#include "game/drawing/RopeAttachable.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/RopeCollider.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RopeAttachable, "RopeAttachable") {
    t.Field("rb", &RopeAttachable::rb)
        .Field("MainCollider", &RopeAttachable::MainCollider)
        .Field("mySimColliders", &RopeAttachable::mySimColliders)
        .Field("isSetUp", &RopeAttachable::isSetUp)
        .Field("isDynamic", &RopeAttachable::isDynamic)
        .Field("Drag", &RopeAttachable::Drag)
        .Field("Mass", &RopeAttachable::Mass)
        .Field("OnRopeAttached", &RopeAttachable::OnRopeAttached)
        .Field("OnRopeActivated", &RopeAttachable::OnRopeActivated)
        .Op("OnAttachedToRope", &RopeAttachable::OnAttachedToRope)
        .Op("ActivateRopeAttachable", &RopeAttachable::ActivateRopeAttachable)
        .Op("SetUpAttachable", &RopeAttachable::SetUpAttachable);
}

namespace {
// Destroyed components can still be in the list, so they are skipped here.
std::vector<Ref<RopeCollider>> RopeCollidersOf(const SceneObject& o) {
    std::vector<Ref<RopeCollider>> out;
    for (const auto& c : o.Components())
        if (auto* rc = dynamic_cast<RopeCollider*>(c.get()); rc && !rc->IsDestroyed()) out.emplace_back(rc);
    return out;
}
}  // namespace

void RopeAttachable::Awake() {
    if (Rigidbody* body = rb.Get()) body->IsKinematic = true;
    // The type needs its full name, because inside the class the plain name means the member.
    MeshRenderer = GetComponent<::rc::MeshRenderer>();
    mySimColliders = RopeCollidersOf(GameObject());
}

void RopeAttachable::OnValidate() {
    ApplyEditedValues();
}

void RopeAttachable::ApplyEditedValues() {
    if (!isSetUp) return;
    if (Rigidbody* body = rb.Get()) {
        body->Mass = Mass;
        body->Drag = Drag;
    }
}

// Listeners run before the filter changes, so they still find the colliders in their former state.
// The filter is set for attachables that are not dynamic as well.
void RopeAttachable::OnAttachedToRope() {
    if (isDynamic && !OnRopeAttached.bindings.empty()) OnRopeAttached.Invoke();
    for (const Ref<RopeCollider>& c : mySimColliders)
        if (RopeCollider* rc = c.Get()) rc->SetFilter(kAttachedFilter);
}

// An attachable that is not dynamic stays kinematic. Listeners run while the body is still held.
void RopeAttachable::ActivateRopeAttachable() {
    if (!isDynamic) return;
    if (!OnRopeActivated.bindings.empty()) OnRopeActivated.Invoke();
    if (Rigidbody* body = rb.Get()) body->IsKinematic = false;
}

void RopeAttachable::SetUpAttachable() {
    if (isSetUp) return;
    // A body is added just when neither the field nor the object has one; the next line adopts a
    // body that was already there.
    if (!rb && !GetComponent<Rigidbody>()) rb = GameObject().AddComponent<Rigidbody>();
    if (!rb) rb = GetComponent<Rigidbody>();
    if (!GetComponent<RopeCollider>()) GameObject().AddComponent<RopeCollider>();
    // Gathered after the possible addition, so the list contains the new collider and its first
    // entry can supply MainCollider. A MainCollider chosen earlier is kept.
    mySimColliders = RopeCollidersOf(GameObject());
    if (!MainCollider && !mySimColliders.empty())
        if (RopeCollider* first = mySimColliders.front().Get()) MainCollider = first->GetSourceCollider();
    isSetUp = true;
}

}  // namespace rc
