#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

/// Plays short UI animations on its object when a trigger is set. The "Pressed" trigger squeezes
/// the object's scale down to `PressedScale` and springs it back over `PressDuration` seconds.
class Animator : public Component {
    RC_COMPONENT(Animator)
public:
    float PressedScale = 0.9f;
    float PressDuration = 0.15f;
    bool UnscaledTime = false;  ///< run on wall-clock time instead of game time

    /// Set a trigger by name; it plays at once. Unknown triggers are counted but play nothing.
    void SetTrigger(const std::string& name);
    /// True while an animation plays.
    bool IsPlaying() const { return playing_; }
    /// The last trigger set (empty when none).
    const std::string& LastTrigger() const { return lastTrigger_; }
    /// How many times a trigger was set since creation.
    int TriggerCount() const { return triggerCount_; }

    /// Scale factor of the press animation at a fraction of its duration (1 at both ends).
    static float PressCurve(float u, float pressedScale);

    void Update() override;
    void OnDisable() override;

private:
    void Finish();

    std::string lastTrigger_;
    int triggerCount_ = 0;
    bool playing_ = false;
    float elapsed_ = 0.0f;
    glm::vec3 baseScale_{1.0f};
};

}  // namespace rc
