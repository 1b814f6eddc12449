#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class BallCollectorManager;
class BallManager;
class CupLiquidLevel;

/// What the player sees of a ball the cup has just counted: the ball leaves play at once, and
/// this look-only copy of it falls on inside the glass, drops into the liquid and shrinks away.
/// It lives under the cup, so a new round takes it with the old cup.
class CupSinkingBall : public Component {
    RC_COMPONENT(CupSinkingBall)
public:
    glm::vec3 Velocity{0.0f};
    float Radius = 0.1f;
    glm::vec3 FullScale{1.0f};
    float Age = 0.0f;
    /// Game time since it met the liquid; negative while it still falls.
    float SinkAge = -1.0f;
    Ref<CupLiquidLevel> Liquid;
    Ref<BallCollectorManager> Cup;

    static constexpr float Gravity = 9.81f;
    /// Seconds it takes to shrink away once in the liquid.
    static constexpr float SinkDuration = 0.3f;
    /// Seconds after which it is gone whatever happened.
    static constexpr float MaxAge = 1.5f;
    /// Half the inside width of the cup (the template's walls), in the cup's own units.
    static constexpr float InsideHalfWidth = 0.62f;

    /// Make the copy of a ball that is entering the cup, where the ball is now; nullptr when the
    /// ball has nothing to show.
    static CupSinkingBall* Spawn(BallCollectorManager& cup, BallManager& ball);

    void Update() override;
};

}  // namespace rc
