#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;
class BallManager;
class Rigidbody;

/// A dormant ball placed in a level: it hangs frozen until a ball strikes it, then joins
/// play as an ordinary ball.
class BallInactiveManager : public Component {
    RC_COMPONENT(BallInactiveManager)
public:
    Ref<RefGOManager> RGOM;
    Ref<BallManager> BallMgr;
    Ref<Rigidbody> CurRB;
    bool IsActivated = false;

    /// Freeze the ball: its ball component is disabled and its body made kinematic.
    void Init(RefGOManager* rgom);

    void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace rc
