#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;

/// A kill volume: a ball entering its trigger explodes and is removed from play.
class BallKillBoxManager : public Component {
    RC_COMPONENT(BallKillBoxManager)
public:
    Ref<RefGOManager> RGOM;

    /// Wire the kill volume to the round.
    void Init(RefGOManager* rgom) { RGOM = rgom; }

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace rc
