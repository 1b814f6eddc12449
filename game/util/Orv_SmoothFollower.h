#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

/// The hook at which a follower moves.
enum class UpdateMode : int32_t { EveryFrame = 0, EveryPhysicsStep = 1, AfterFrame = 2 };

/// Follows an object at an offset. In the two frame modes the step factor is the frame's time
/// step times 9999, clamped to 1, so the follower lands on its target in any frame longer than
/// 0.1 ms whatever the frame rate; in the physics mode it closes 99 % of the gap each fixed step,
/// which is the same at any frame rate too.
class Orv_SmoothFollower : public Component {
    RC_COMPONENT(Orv_SmoothFollower)
public:
    UpdateMode Mode = UpdateMode::EveryFrame;
    Ref<SceneObject> FollowObj;
    glm::vec3 FollowOffset{0.0f};
    bool CanFollow = false;

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    /// Share of the remaining gap closed per frame in the frame modes, per second of frame time.
    static constexpr float kFrameRate = 9999.0f;
    /// Share of the remaining gap closed per physics step.
    static constexpr float kStepFactor = 0.99f;

private:
    void Follow(UpdateMode hook, float factor);
};

}  // namespace rc

RC_ENUM_NAMES(rc::UpdateMode, {{"EveryFrame", rc::UpdateMode::EveryFrame},
                               {"EveryPhysicsStep", rc::UpdateMode::EveryPhysicsStep},
                               {"AfterFrame", rc::UpdateMode::AfterFrame}});
