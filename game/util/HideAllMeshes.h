#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

/// On its first frame, stops every mesh renderer on its object and its active descendants from
/// drawing. The objects stay active; meshes below inactive objects are left as they are.
class HideAllMeshes : public Component {
    RC_COMPONENT(HideAllMeshes)
public:
    void Start() override;
};

}  // namespace rc
