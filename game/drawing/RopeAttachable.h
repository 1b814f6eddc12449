#pragma once
#include <vector>

#include "platform/scene/Event.h"
#include "platform/scene/Reflect.h"

namespace rc {

class Rigidbody;
class Collider;
class MeshRenderer;
class RopeCollider;

/// Makes a level object something a line may attach to. It keeps the object's rigid body
/// kinematic until it is activated and carries two data-bound events. Its set-up runs at edit
/// time (a level-tool operation) and stores the rigid body and rope colliders with the level.
class RopeAttachable : public Component {
    RC_COMPONENT(RopeAttachable)
public:
    /// Collision filter that makes a rope collider collide with nothing (category 1 only).
    static constexpr uint32_t kAttachedFilter = 2u;

    Ref<Rigidbody> rb;
    Ref<Collider> MainCollider;
    Ref<::rc::MeshRenderer> MeshRenderer;
    std::vector<Ref<RopeCollider>> mySimColliders;
    bool isSetUp = false;
    bool isDynamic = false;
    float Drag = 0.0f;
    float Mass = 1.0f;
    Event OnRopeAttached;
    Event OnRopeActivated;

    /// A line was attached: fire OnRopeAttached (dynamic only), then make the rope colliders
    /// collide with nothing.
    void OnAttachedToRope();
    /// Dynamic only: fire OnRopeActivated and turn the body into a free body.
    void ActivateRopeAttachable();
    /// Edit-time set-up: store (or add) the rigid body and the rope colliders and pick the main
    /// collider. Does nothing once it has run.
    void SetUpAttachable();
    /// Edit-time step after a change: once set up, the body takes Mass and Drag.
    void ApplyEditedValues();

    void Awake() override;
    void OnValidate() override;
};

}  // namespace rc
