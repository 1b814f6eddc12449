/*
 * Puts a sleeping look on a ball and takes it off again. Apply records the renderer's scale and
 * material before tinting it and hangs a text label under the ball, Update animates both from one
 * clock, and Wake puts the recorded values back and destroys the label and the component.
 */
#include "game/balls/SleepingBallLook.h"

#include <cmath>

#include "platform/core/MathConstants.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"
#include "platform/ui/TextLabel.h"

namespace rc {

RC_REGISTER(SleepingBallLook, "SleepingBallLook") {
    t.Field("Look", &SleepingBallLook::Look)
        .Field("Snore", &SleepingBallLook::Snore)
        .Field("AwakeScale", &SleepingBallLook::AwakeScale)
        .Field("Clock", &SleepingBallLook::Clock);
}

glm::vec4 SleepingBallLook::SleepColor(const glm::vec4& awake) {
    // Pure red (1, 0, 0) has luma 0.2126, fades to about (0.33, 0.18, 0.18) and ends halfway to
    // the cool grey at about (0.52, 0.46, 0.51). Alpha passes through unchanged.
    const float luma = 0.2126f * awake.r + 0.7152f * awake.g + 0.0722f * awake.b;
    const glm::vec3 grey = glm::mix(glm::vec3(awake), glm::vec3(luma), 0.85f);
    return {glm::mix(grey, glm::vec3(0.70f, 0.74f, 0.84f), 0.5f), awake.a};
}

SleepingBallLook* SleepingBallLook::Apply(SceneObject& ball) {
    // A second call must not record the sleeping look as the awake one.
    if (SleepingBallLook* existing = ball.GetComponent<SleepingBallLook>()) return existing;
    MeshRenderer* look = ball.GetComponentInChildren<MeshRenderer>();
    if (!look) return nullptr;
    SleepingBallLook* s = ball.AddComponent<SleepingBallLook>();
    s->Look = look;
    s->AwakeScale = look->GetTransform().LocalScale();
    // The material state is read before the tint below, or Wake would bring back the sleeping
    // colour.
    s->HadOwnMaterial = look->HasOwnMaterial();
    s->AwakeMaterial = look->DrawnMaterial();
    look->GetMaterial().SetColor(SleepColor(s->AwakeMaterial.Color()));

    SceneObject* z = ball.GetScene().CreateObject("Snore", &ball);
    TextLabel* label = z->AddComponent<TextLabel>();
    label->Text = "z";
    label->World = true;
    label->WorldHeight = 0.16f;
    label->Bold = true;
    label->Outline = true;
    label->Color = glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
    s->Snore = label;
    return s;
}

void SleepingBallLook::Wake() {
    if (MeshRenderer* look = Look.Get()) {
        // A renderer that drew its shared material goes back to it instead of keeping
        // AwakeMaterial as its own.
        if (HadOwnMaterial)
            look->SetMaterial(AwakeMaterial);
        else
            look->SetSharedMaterial(look->GetSharedMaterial());
        look->GetTransform().SetLocalScale(AwakeScale);
    }
    if (TextLabel* z = Snore.Get()) GetScene().Destroy(&z->GameObject());
    Snore.Reset();
    Look.Reset();
    GetScene().Destroy(this);
}

void SleepingBallLook::Update() {
    Clock += GetScene().GetTime().deltaTime;
    if (MeshRenderer* look = Look.Get()) {
        // Goes from 0 at the start of a period to 1 at its middle, so the size peaks at 1.05 times
        // AwakeScale after 1.2 s. Scaling from AwakeScale each time keeps the breaths from adding
        // up.
        const float breath = 0.5f - 0.5f * std::cos(2.0f * kPi * Clock / BreathPeriod);
        look->GetTransform().SetLocalScale(AwakeScale * (1.0f + BreathDepth * breath));
    }
    if (TextLabel* z = Snore.Get()) {
        // Up and to the side of the ball, growing a little, in and out again.
        const float phase = std::fmod(Clock, SnorePeriod) / SnorePeriod;
        const float r = 0.5f * AwakeScale.x;
        z->GetTransform().SetLocalPosition(
            glm::vec3(r * (0.9f + 0.5f * phase), r * (1.1f + 2.2f * phase), 0.0f));
        z->GetTransform().SetLocalScale(glm::vec3(0.7f + 0.5f * phase));
        // Zero at both ends of the drift, which hides the jump back to the ball; the peak of 0.9
        // comes halfway.
        z->SetAlpha(std::sin(kPi * phase) * 0.9f);
    }
}

}  // namespace rc
