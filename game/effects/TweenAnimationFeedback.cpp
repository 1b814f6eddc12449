#include "game/effects/TweenAnimationFeedback.h"

#include "platform/scene/TypeBuilder.h"
#include "platform/tween/TweenAnimation.h"

namespace rc {

RC_REGISTER(TweenAnimationFeedback, "TweenAnimationFeedback") {
    t.Inherit<Feedback>()
        .Field("TargetTweenAnimation", &TweenAnimationFeedback::TargetTweenAnimation)
        .Field("Mode", &TweenAnimationFeedback::Mode);
}

// Acts on every play; the Active flag is not consulted.
void TweenAnimationFeedback::CustomPlayFeedback(const glm::vec3&, float) {
    if (TweenAnimation* target = TargetTweenAnimation.Get()) ApplyTweenControl(*target, Mode);
}

}  // namespace rc
