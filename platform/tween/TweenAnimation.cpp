/*
 * Turns the component's fields into a To tween, leaving shared settings such as duration and loops
 * to TweenComponent::Ensure.
 */
#include "platform/tween/TweenAnimation.h"

#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(TweenAnimation, "TweenAnimation") {
    t.Inherit<TweenComponent>()
        .Field("Property", &TweenAnimation::Property)
        .Field("From", &TweenAnimation::From)
        .Field("To", &TweenAnimation::To)
        .Field("FromCurrent", &TweenAnimation::FromCurrent);
}

Tween TweenAnimation::Describe(SceneObject&) const {
    Tween t;
    t.kind = TweenKind::To;
    t.property = Property;
    t.from = From;
    // When false, Tweens::StartIfDue reads the start value from the target.
    t.fromSet = !FromCurrent;
    t.to = To;
    return t;
}

}  // namespace rc
