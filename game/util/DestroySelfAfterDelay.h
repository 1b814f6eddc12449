#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

/// Destroys its object a number of seconds of game time after its first frame.
class DestroySelfAfterDelay : public Component {
    RC_COMPONENT(DestroySelfAfterDelay)
public:
    float DelayTillDestroy = 2.0f;

    void Start() override;

private:
    Routine DestroyLater();
};

}  // namespace rc
