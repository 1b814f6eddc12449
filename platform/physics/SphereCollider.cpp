/*
 * Registers SphereCollider's Radius as a field limited to the range from zero to
 * DataLimits::MaxScale.
 */
#include "platform/physics/SphereCollider.h"
#include "platform/scene/DataLimits.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(SphereCollider, "SphereCollider") {
    t.Inherit<Collider>().Field("Radius", &SphereCollider::Radius).Within(0.0, DataLimits::MaxScale);
}

}  // namespace rc
