/*
 * Drags an object with the pointer as a small state machine driven by Update. A press that a
 * physics ray finds on the object's own collider records screenPoint and offset and sets
 * dragging_; later frames move the object until the button is up. Both recorded values stay fixed
 * during the drag, so the grabbed spot stays under the pointer.
 */
#include "game/util/OrvMovementDragger.h"

#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(OrvMovementDragger, "OrvMovementDragger") {
    t.Field("ZAxis", &OrvMovementDragger::ZAxis)
        .Field("screenPoint", &OrvMovementDragger::screenPoint)
        .Field("offset", &OrvMovementDragger::offset);
}

void OrvMovementDragger::Update() {
    const Input& input = Require<Input>();
    if (input.GetMouseButtonDown(0) && PressedOnOwnCollider()) {
        BeginDrag();
        // The frame of the press only records the grab; movement begins on the next one.
        return;
    }
    if (!dragging_) return;
    if (!input.GetMouseButton(0)) {
        dragging_ = false;
        return;
    }
    Drag();
}

bool OrvMovementDragger::PressedOnOwnCollider() const {
    const Camera* cam = Camera::Main(GetScene());
    PhysicsSystem* physics = GetScene().System<PhysicsSystem>();
    if (!cam || !physics) return false;
    const glm::vec2 pointer(Require<Input>().MousePosition());
    // The ray spans the near to the far plane under the pointer, so its length limits hits to what
    // lies between them.
    const glm::vec3 nearPoint = cam->ScreenToWorldPoint({pointer, cam->NearClip});
    const glm::vec3 farPoint = cam->ScreenToWorldPoint({pointer, cam->FarClip});
    ColliderHit hit;
    if (!physics->Raycast(nearPoint, glm::normalize(farPoint - nearPoint), glm::length(farPoint - nearPoint),
                          &hit))
        return false;
    // The hit must belong to this very object; a collider on a child object does not start a drag.
    return hit.collider && &hit.collider->GameObject() == &GameObject();
}

// Relies on the main camera that PressedOnOwnCollider has just checked for.
void OrvMovementDragger::BeginDrag() {
    const Camera* cam = Camera::Main(GetScene());
    const glm::vec3 pointer = Require<Input>().MousePosition();
    screenPoint = cam->WorldToScreenPoint(GetTransform().Position());
    // Uses the object's own depth, as Drag does. With the object at x = 5 and the pointer at x =
    // 4.5 the offset is 0.5, so moving the pointer to x = 6 puts the object at 6.5.
    offset = GetTransform().Position() - cam->ScreenToWorldPoint({pointer.x, pointer.y, screenPoint.z});
    dragging_ = true;
}

void OrvMovementDragger::Drag() {
    const Camera* cam = Camera::Main(GetScene());
    if (!cam) return;
    const glm::vec3 pointer = Require<Input>().MousePosition();
    const glm::vec3 p = cam->ScreenToWorldPoint({pointer.x, pointer.y, screenPoint.z}) + offset;
    GetTransform().SetPosition(ZAxis ? glm::vec3(p.x, 0.0f, p.z) : p);
}

}  // namespace rc
