#pragma once
#include <glm/glm.hpp>

#include "platform/render/Material.h"
#include "platform/scene/Reflect.h"

namespace rc {

class MeshRenderer;
class TextLabel;

/// How a dormant ball looks while it sleeps: its colour faded to a cool grey, a slow breathing of
/// its size and a small "z" drifting up from it. Wake() gives the ball back the look it had, at
/// once, before it enters play.
class SleepingBallLook : public Component {
    RC_COMPONENT(SleepingBallLook)
public:
    Ref<MeshRenderer> Look;
    Ref<TextLabel> Snore;
    glm::vec3 AwakeScale{1.0f};
    Material AwakeMaterial;
    bool HadOwnMaterial = false;
    float Clock = 0.0f;

    /// Seconds of one breath.
    static constexpr float BreathPeriod = 2.4f;
    /// Share of its size a breath adds.
    static constexpr float BreathDepth = 0.05f;
    /// Seconds the "z" takes to drift up and fade.
    static constexpr float SnorePeriod = 1.8f;

    /// The sleeping colour of an awake colour: most of its saturation gone, toward a cool grey.
    static glm::vec4 SleepColor(const glm::vec4& awake);

    /// Put a ball's look to sleep (its first mesh renderer below it); nullptr without one.
    static SleepingBallLook* Apply(SceneObject& ball);
    /// Restore the awake look and remove the sleep marks.
    void Wake();

    void Update() override;
};

}  // namespace rc
