/*
 * Runs the press animation as a small state machine: SetTrigger stores the resting scale and
 * starts the clock, Update advances it and writes the scale from PressCurve, and Finish puts the
 * resting scale back. While a press plays, each step overwrites the local scale from baseScale_,
 * so changes made elsewhere are lost.
 */
#include "platform/ui/Animator.h"

#include <algorithm>

#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(Animator, "Animator") {
    t.Field("PressedScale", &Animator::PressedScale)
        .Field("PressDuration", &Animator::PressDuration)
        .Field("UnscaledTime", &Animator::UnscaledTime);
}

float Animator::PressCurve(float u, float pressedScale) {
    u = std::clamp(u, 0.0f, 1.0f);
    // A quick squeeze over the first 40 %, then a smooth return.
    constexpr float kDown = 0.4f;
    float k;
    if (u < kDown) {
        const float a = u / kDown;
        k = a * (2.0f - a);
    } else {
        const float a = (u - kDown) / (1.0f - kDown);
        // One minus a smoothstep: u = 0.7 gives a = 0.5 and k = 0.5, a factor of 0.95 for a
        // pressed scale of 0.9.
        k = 1.0f - a * a * (3.0f - 2.0f * a);
    }
    return 1.0f + (pressedScale - 1.0f) * k;
}

void Animator::SetTrigger(const std::string& name) {
    lastTrigger_ = name;
    ++triggerCount_;
    if (name != "Pressed") return;
    // A press while one plays restarts from the resting scale, so presses never shrink it for good.
    if (!playing_) baseScale_ = GetTransform().LocalScale();
    playing_ = true;
    elapsed_ = 0.0f;
}

void Animator::Update() {
    if (!playing_) return;
    const Time& t = GetScene().GetTime();
    elapsed_ += UnscaledTime ? t.unscaledDeltaTime : t.deltaTime;
    // The floor keeps the division below finite when PressDuration is zero or negative.
    const float d = std::max(PressDuration, 1e-4f);
    if (elapsed_ >= d) {
        Finish();
        return;
    }
    GetTransform().SetLocalScale(baseScale_ * PressCurve(elapsed_ / d, PressedScale));
}

void Animator::OnDisable() {
    if (playing_) Finish();
}

void Animator::Finish() {
    playing_ = false;
    elapsed_ = 0.0f;
    GetTransform().SetLocalScale(baseScale_);
}

}  // namespace rc
