/*
 * Registers BoxCollider with the inherited Collider fields and a Size bounded by
 * DataLimits::MaxScale.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/scene/DataLimits.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(BoxCollider, "BoxCollider") {
    t.Inherit<Collider>().Field("Size", &BoxCollider::Size).Within(0.0, DataLimits::MaxScale);
}

}  // namespace rc
