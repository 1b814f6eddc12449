#pragma once
#include "game/effects/TweenControl.h"
#include "platform/feedback/Feedback.h"

namespace rc {

class TweenAnimation;

/// Performs one control operation (Mode) on an authored tween animation whenever its sequence plays it.
class TweenAnimationFeedback : public Feedback {
    RC_COMPONENT(TweenAnimationFeedback)
public:
    using Modes = TweenControlMode;
    Ref<TweenAnimation> TargetTweenAnimation;
    Modes Mode = Modes::Play;

protected:
    void CustomPlayFeedback(const glm::vec3& position, float intensity) override;
};

}  // namespace rc
