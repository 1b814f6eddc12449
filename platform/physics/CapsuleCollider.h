#pragma once
#include "platform/physics/Collider.h"

namespace rc {

/// A capsule collider along one local axis (Direction 0 = x, 1 = y, 2 = z); Height is the total
/// length, caps included. The height scales with that axis, the radius with the larger other one.
class CapsuleCollider : public Collider {
    RC_COMPONENT(CapsuleCollider)
public:
    float Radius = 0.5f;
    float Height = 2.0f;
    int Direction = 1;

protected:
    ColliderShape ScaledShape(glm::vec3 scale) const override;
    glm::quat ShapeRotation() const override;
};

}  // namespace rc
