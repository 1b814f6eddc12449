/*
 * Plays the effects for ball events in the ball's colour and shakes the scale of bodies. Each play
 * method goes through Play, which first pushes the colour id to the feedbacks gathered in Awake
 * and then starts the sequence at the position. Shakes are tracked per body in shaking_, so that a
 * repeated shake can find the rest scale the earlier one started from.
 */
#include "game/effects/FXManager.h"

#include <algorithm>

#include "game/effects/OrvFeedbackRecycledPFXCustomColor.h"
#include "platform/feedback/FeedbackSequence.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/TypeBuilder.h"
#include "platform/tween/Tweens.h"

namespace rc {

RC_REGISTER(FXManager, "FXManager") {
    t.Field("BallPaintFX", &FXManager::BallPaintFX)
        .Field("BallSpawnedFB", &FXManager::BallSpawnedFB)
        .Field("BallExplosionFB", &FXManager::BallExplosionFB)
        .Field("BallCollectedFB", &FXManager::BallCollectedFB);
}

FXManager* FXManager::fx(const Scene& scene) {
    return scene.System<FXManager>();
}

void FXManager::Awake() {
    GetScene().Provide<FXManager>(this);
    // Rebuilt from the live hierarchy, so whatever the registered field held before is dropped.
    BallPaintFX.clear();
    for (OrvFeedbackRecycledPFXCustomColor* f :
         GameObject().GetComponentsInChildren<OrvFeedbackRecycledPFXCustomColor>())
        BallPaintFX.emplace_back(f);
}

void FXManager::OnDestroy() {
    if (fx(GetScene()) == this) GetScene().Provide<FXManager>(nullptr);
}

void FXManager::SetColor(int CmID) {
    for (const Ref<OrvFeedbackRecycledPFXCustomColor>& f : BallPaintFX)
        if (OrvFeedbackRecycledPFXCustomColor* feedback = f.Get()) feedback->SetCustomColor(CmID);
}

void FXManager::Play(const Ref<FeedbackSequence>& sequence, int CmID, const glm::vec3& Pos) {
    // The colour must go first: a feedback that spawns without delay reads it during
    // PlayFeedbacks.
    SetColor(CmID);
    if (FeedbackSequence* s = sequence.Get()) s->PlayFeedbacks(Pos, 1.0f, false);
}

void FXManager::PlayBallSpawnFX(int CmID, const glm::vec3& Pos) {
    Play(BallSpawnedFB, CmID, Pos);
}

void FXManager::PlayBallCollectedFX(int CmID, const glm::vec3& Pos) {
    Play(BallCollectedFB, CmID, Pos);
}

void FXManager::PlayBallExplosionFX(int CmID, const glm::vec3& Pos) {
    Play(BallExplosionFB, CmID, Pos);
}

void FXManager::doShakeScale(Transform& t, float additionalDuration) {
    Tweens* tweens = GetScene().System<Tweens>();
    if (!tweens) return;
    SceneObject& body = t.Owner();
    // Bodies that no longer exist are dropped here, so the list does not grow with every body ever
    // shaken.
    shaking_.erase(std::remove_if(shaking_.begin(), shaking_.end(), [](const Shaking& s) { return !s.body; }),
                   shaking_.end());
    auto it = std::find_if(shaking_.begin(), shaking_.end(),
                           [&](const Shaking& s) { return s.body.Get() == &body; });
    // While an earlier shake still runs the body is off its rest scale: remember the rest from
    // before the first shake, so that the new one settles there rather than where it was cut.
    const bool running = it != shaking_.end() && tweens->Find(it->tween);
    const glm::vec3 rest = running ? it->rest : t.LocalScale();
    // Kill comes after the rest scale is chosen, because the lookup above relies on the old tween
    // still being there.
    tweens->Kill(t, false);
    const Tweens::Id id = tweens->ShakeScale(t, kShakeStrength, kShakeBaseDuration + additionalDuration,
                                             kShakeVibrato, kShakeRandomness);
    // Start from the rest scale, not the current one: a body resting at 1.0 and cut at 1.1 shakes
    // from 1.0 again.
    if (Tween* shake = tweens->Find(id)) {
        shake->from = rest;
        shake->fromSet = true;
    }
    if (it == shaking_.end()) it = shaking_.insert(shaking_.end(), Shaking{Ref<SceneObject>(&body), rest, 0});
    it->rest = rest;
    it->tween = id;
}

}  // namespace rc
