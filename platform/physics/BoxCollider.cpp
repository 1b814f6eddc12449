#include "platform/physics/BoxCollider.h"

namespace rc {

RC_REGISTER(BoxCollider, "BoxCollider") { t.Inherit<Collider>().Field("Size", &BoxCollider::Size); }

}  // namespace rc
