/*
 * Moves an object toward a target from one of three hooks. Each hook passes its own mode and step
 * factor to Follow, which acts only when that mode equals Mode, so the object is not moved twice
 * in a frame by different hooks.
 */
#include "game/util/Orv_SmoothFollower.h"

#include <algorithm>

#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(Orv_SmoothFollower, "Orv_SmoothFollower") {
    t.Field("Mode", &Orv_SmoothFollower::Mode)
        .Field("FollowObj", &Orv_SmoothFollower::FollowObj)
        .Field("FollowOffset", &Orv_SmoothFollower::FollowOffset)
        .Field("CanFollow", &Orv_SmoothFollower::CanFollow);
}

void Orv_SmoothFollower::Update() {
    // At 60 frames a second this is about 0.0167 * 9999 = 167, which Follow clamps to 1; a time
    // step of zero gives no movement.
    Follow(UpdateMode::EveryFrame, GetScene().GetTime().deltaTime * kFrameRate);
}

void Orv_SmoothFollower::FixedUpdate() {
    Follow(UpdateMode::EveryPhysicsStep, kStepFactor);
}

void Orv_SmoothFollower::LateUpdate() {
    Follow(UpdateMode::AfterFrame, GetScene().GetTime().deltaTime * kFrameRate);
}

void Orv_SmoothFollower::Follow(UpdateMode hook, float factor) {
    if (!CanFollow || Mode != hook) return;
    const SceneObject* target = FollowObj.Get();
    if (!target) return;  // nothing to follow: stay put
    const glm::vec3 goal = target->GetTransform().Position() + FollowOffset;
    const glm::vec3 from = GetTransform().Position();
    // Without the clamp a factor above 1 would overshoot the goal. At 0.99 a gap of 10 shrinks to
    // 0.1 in one step and to 0.001 in the next.
    GetTransform().SetPosition(from + (goal - from) * std::clamp(factor, 0.0f, 1.0f));
}

}  // namespace rc
