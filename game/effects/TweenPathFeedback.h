#pragma once
#include "game/effects/TweenControl.h"
#include "platform/feedback/Feedback.h"

namespace rc {

class TweenPath;

/// Performs one control operation (Mode) on an authored tween path whenever its sequence plays it.
class TweenPathFeedback : public Feedback {
    RC_COMPONENT(TweenPathFeedback)
public:
    using Modes = TweenControlMode;
    Ref<TweenPath> TargetTweenPath;
    Modes Mode = Modes::Play;

protected:
    void CustomPlayFeedback(const glm::vec3& position, float intensity) override;
};

}  // namespace rc
