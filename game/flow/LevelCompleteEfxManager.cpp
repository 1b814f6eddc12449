/*
 * Plays a level's win effects, giving each its own routine so that they pop at scattered moments.
 * Init comes first: it hides the effects and stores the hub through which the sound is reached.
 */
#include "game/flow/LevelCompleteEfxManager.h"

#include "game/flow/RefGOManager.h"
#include "game/settings/AudioManager.h"
#include "platform/core/Random.h"
#include "platform/feedback/Haptics.h"
#include "platform/scene/Transform.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(LevelCompleteEfxManager, "LevelCompleteEfxManager") {
    t.Field("EfxGOs", &LevelCompleteEfxManager::EfxGOs)
        .Field("RGOM", &LevelCompleteEfxManager::RGOM)
        .Op("PlayAllEfxs", &LevelCompleteEfxManager::PlayAllEfxs)
        .Op("StopAllEfxs", &LevelCompleteEfxManager::StopAllEfxs);
}

void LevelCompleteEfxManager::Init(RefGOManager* rgom) {
    RGOM = rgom;
    StopAllEfxs();
}

void LevelCompleteEfxManager::StopAllEfxs() {
    for (const Ref<SceneObject>& efx : EfxGOs)
        if (efx) efx->SetActive(false);
}

void LevelCompleteEfxManager::PlayAllEfxs() {
    for (const Ref<SceneObject>& efx : EfxGOs) {
        if (!efx) continue;
        // Switched off first so that the later activation is a real change from off to on, even if
        // the effect was still showing.
        efx->SetActive(false);
        StartRoutine(PlayEfx(efx));
    }
}

Routine LevelCompleteEfxManager::PlayEfx(Ref<SceneObject> efxGO) {
    Random& rng = Require<Random>();
    co_await WaitSeconds{rng.Range(0.0f, 1.0f)};
    // The level may have been destroyed during the wait, so the reference is tested again.
    if (!efxGO) co_return;
    Transform& t = efxGO->GetTransform();
    glm::vec3 p = t.Position();
    // The offset applies to the current position: an x of 2 lands between 1 and 3.
    p.x += rng.Range(-1.0f, 1.0f);
    p.y += rng.Range(-1.0f, 1.0f);
    t.SetPosition(p);
    efxGO->SetActive(true);
    if (RGOM && RGOM->AudioMgr) RGOM->AudioMgr->PlayConfettiPopAudio();
    Require<Haptics>().Play(HapticType::HeavyImpact);
}

}  // namespace rc
