#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/tween/TweenComponent.h"

namespace rc {

/// An authored move of the target's local position from where it starts through waypoints
/// (in its parent's space), optionally closing the loop back to the start.
class TweenPath : public TweenComponent {
    RC_COMPONENT(TweenPath)
public:
    std::vector<glm::vec3> Waypoints;
    PathType Shape = PathType::Linear;
    bool Closed = false;  ///< go on from the last waypoint back to the start

protected:
    Tween Describe(SceneObject& target) const override;
};

}  // namespace rc
