#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

/// Lets the pointer drag its object by the object's own collider: pressed on the collider, the
/// object then follows the pointer in the plane facing the camera at the depth it had, keeping
/// the offset at which it was grabbed; with ZAxis on it slides in the ground plane at height 0.
class OrvMovementDragger : public Component {
    RC_COMPONENT(OrvMovementDragger)
public:
    bool ZAxis = false;
    glm::vec3 screenPoint{0.0f};  ///< the object's screen point when the drag began (pixels, depth)
    glm::vec3 offset{0.0f};       ///< object position minus the pointer's world point then

    /// True between a press on the collider and the release.
    bool Dragging() const { return dragging_; }

    void Update() override;

private:
    bool PressedOnOwnCollider() const;
    void BeginDrag();
    void Drag();

    bool dragging_ = false;
};

}  // namespace rc
