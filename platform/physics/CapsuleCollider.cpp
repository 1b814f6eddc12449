/*
 * Registers the capsule's fields and derives its scaled size and the turn from the y axis to the
 * chosen one.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>

#include "platform/scene/DataLimits.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(CapsuleCollider, "CapsuleCollider") {
    t.Inherit<Collider>()
        .Field("Radius", &CapsuleCollider::Radius)
        .Within(0.0, DataLimits::MaxScale)
        .Field("Height", &CapsuleCollider::Height)
        .Within(0.0, DataLimits::MaxScale)
        .Field("Direction", &CapsuleCollider::Direction);
}

ColliderShape CapsuleCollider::ScaledShape(glm::vec3 scale) const {
    // An out-of-range Direction is pulled to the nearest axis, here and in ShapeRotation, so both
    // agree.
    const int axis = std::clamp(Direction, 0, 2);
    // With Direction 0 and scale (2, 1, 3), the radius grows by 3 and the height by 2.
    const float radial = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    return ColliderShape::Capsule(Radius * radial, Height * scale[axis]);
}

glm::quat CapsuleCollider::ShapeRotation() const {
    // The world's capsules lie along y; turn y onto the chosen axis.
    constexpr float kQuarter = 1.57079632679f;
    switch (std::clamp(Direction, 0, 2)) {
        case 0:
            // A negative quarter turn about z takes +y to +x.
            return glm::angleAxis(-kQuarter, glm::vec3(0.0f, 0.0f, 1.0f));
        case 2:
            return glm::angleAxis(kQuarter, glm::vec3(1.0f, 0.0f, 0.0f));
        default:
            return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
}

}  // namespace rc
