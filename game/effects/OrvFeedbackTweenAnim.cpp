/*
 * Each play restarts the referenced tween from its beginning; an inactive feedback or an empty
 * reference turns the play into a no-op.
 */
#include "game/effects/OrvFeedbackTweenAnim.h"

#include "platform/scene/TypeBuilder.h"
#include "platform/tween/TweenAnimation.h"

namespace rc {

RC_REGISTER(OrvFeedbackTweenAnim, "OrvFeedbackTweenAnim") {
    t.Inherit<Feedback>().Field("TweenObj", &OrvFeedbackTweenAnim::TweenObj);
}

void OrvFeedbackTweenAnim::CustomPlayFeedback(const glm::vec3&, float) {
    if (!Active) return;
    if (TweenAnimation* tween = TweenObj.Get()) tween->Restart();
}

}  // namespace rc
