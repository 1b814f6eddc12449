#include "game/effects/TweenPathFeedback.h"

#include "platform/scene/TypeBuilder.h"
#include "platform/tween/TweenPath.h"

namespace rc {

RC_REGISTER(TweenPathFeedback, "TweenPathFeedback") {
    t.Inherit<Feedback>()
        .Field("TargetTweenPath", &TweenPathFeedback::TargetTweenPath)
        .Field("Mode", &TweenPathFeedback::Mode);
}

// Acts on every play; the Active flag is not consulted.
void TweenPathFeedback::CustomPlayFeedback(const glm::vec3&, float) {
    if (TweenPath* target = TargetTweenPath.Get()) ApplyTweenControl(*target, Mode);
}

}  // namespace rc
