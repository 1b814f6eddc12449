#include "platform/physics/SphereCollider.h"

namespace rc {

RC_REGISTER(SphereCollider, "SphereCollider") { t.Inherit<Collider>().Field("Radius", &SphereCollider::Radius); }

}  // namespace rc
