#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

class DrawRod;

/// Debugging aid: the space key activates every rod drawn so far by the given rod builder.
class TempScript : public Component {
    RC_COMPONENT(TempScript)
public:
    Ref<DrawRod> dr;

    void Update() override;
};

}  // namespace rc
