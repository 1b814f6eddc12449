#pragma once
#include "platform/feedback/Feedback.h"

namespace rc {

class TweenAnimation;

/// Restarts an authored tween animation when played while Active.
class OrvFeedbackTweenAnim : public Feedback {
    RC_COMPONENT(OrvFeedbackTweenAnim)
public:
    Ref<TweenAnimation> TweenObj;

protected:
    void CustomPlayFeedback(const glm::vec3& position, float intensity) override;
};

}  // namespace rc
