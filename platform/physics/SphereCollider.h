#pragma once
#include <algorithm>

#include "platform/physics/Collider.h"

namespace rc {

/// A sphere collider; its radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
    RC_COMPONENT(SphereCollider)
public:
    float Radius = 0.5f;

protected:
    ColliderShape ScaledShape(glm::vec3 scale) const override {
        return ColliderShape::Sphere(Radius * std::max({scale.x, scale.y, scale.z}));
    }
};

}  // namespace rc
