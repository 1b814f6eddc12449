#pragma once
#include "platform/physics/Collider.h"

namespace rc {

/// A box collider: Size is the full edge lengths before scale, centred on Center.
class BoxCollider : public Collider {
    RC_COMPONENT(BoxCollider)
public:
    glm::vec3 Size{1.0f};

protected:
    ColliderShape ScaledShape(glm::vec3 scale) const override {
        return ColliderShape::Box(0.5f * Size * scale);
    }
};

}  // namespace rc
