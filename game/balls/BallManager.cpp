/*
 * Gives a ball its size, colour and effects, and turns the steering's target force into a smooth
 * push. Awake finds the mesh, Init then dresses the ball and plays the spawn effect, and each
 * physics step eases CurForce toward TargetForce and applies it. The effects take their colour
 * from the ball's material, looked up in the scene's palette, so colouring has to come first.
 */
#include "game/balls/BallManager.h"

#include <algorithm>
#include <cmath>

#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/effects/ColorsManager.h"
#include "game/effects/FXManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/core/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MaterialAsset.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(BallManager, "BallManager") {
    t.Field("RGOM", &BallManager::RGOM)
        .Field("CurRB", &BallManager::CurRB)
        .Field("BallMesh", &BallManager::BallMesh)
        .Field("BallTrail", &BallManager::BallTrail)
        .Field("AssignedMaterial", &BallManager::AssignedMaterial)
        .Field("AssignedColor", &BallManager::AssignedColor)
        .Field("TargetForce", &BallManager::TargetForce)
        .Field("CurForce", &BallManager::CurForce);
}

void BallManager::Awake() {
    BallMesh = GetComponentInChildren<MeshRenderer>();
}

void BallManager::Init(RefGOManager* rgom) {
    RGOM = rgom;
    const float s = Require<Random>().Range(BallSizeRange.x, BallSizeRange.y);
    GetTransform().SetLocalScale(glm::vec3(s));
    CurRB = GetComponent<Rigidbody>();
    // Must precede the spawn effect, which reads the assigned material through ColorId; -1 lets
    // the palette choose.
    SetBallColors(-1);
    PlayBallSpawnFX();
}

glm::vec3 BallManager::GetBallVelocity() const {
    return CurRB ? CurRB->Velocity() : glm::vec3(0.0f);
}

float BallManager::SmoothingOver(float seconds) {
    // The share of the gap closed compounds over time, so the step length does not change the
    // easing. With a smoothing of 0.5, two tuning frames close 1 - 0.25 = 0.75 of the gap, whether
    // taken as one step or two.
    return 1.0f - std::pow(1.0f - ForceSmoothing, seconds / TuningFrameTime);
}

glm::vec3 BallManager::AppliedForce(const glm::vec3& curForce, float seconds) {
    // A step half as long as the tuning frame adds half the force, so the total over a second
    // stays the same.
    return curForce * (seconds / TuningFrameTime);
}

// On the physics step, so that the easing and the force the body receives follow game time:
// forces added between two steps add up, so a per-frame push grew with the frame rate.
void BallManager::FixedUpdate() {
    const float step = GetScene().GetTime().fixedDeltaTime;
    CurForce = CurForce + (TargetForce - CurForce) * SmoothingOver(step);
    if (CurRB) CurRB->AddForce(AppliedForce(CurForce, step));
}

void BallManager::SetTrail(bool isActive) {
    if (BallTrail) BallTrail->SetEnabled(isActive);
}

void BallManager::SetBallColors(int RandomColor) {
    ColorsManager* palette = ColorsManager::cm(GetScene());
    if (!palette) return;  // no palette: the ball keeps its template's look
    if (RandomColor == -1) {
        int ignored = 0;
        RandomColor = palette->GetNextColor(ColorsManager::Methods::Random, 0, ignored, false, true);
    }
    // The index is used on both lists, so it must fit both; otherwise the ball keeps its present
    // colour.
    if (RandomColor < 0 || RandomColor >= palette->Size() ||
        RandomColor >= static_cast<int>(palette->MaterialsList.size()))
        return;
    const auto index = static_cast<size_t>(RandomColor);
    AssignedColor = palette->ColorsList[index];
    AssignedMaterial = palette->MaterialsList[index];
    // The palette's material itself, shared by every ball of that colour.
    if (MeshRenderer* mesh = BallMesh.Get()) mesh->SetSharedMaterial(AssignedMaterial);
    if (TrailRenderer* trail = BallTrail.Get()) trail->StartColor = AssignedColor;
}

int BallManager::ColorId() const {
    const ColorsManager* palette = ColorsManager::cm(GetScene());
    if (!palette || !AssignedMaterial) return -1;
    const auto& list = palette->MaterialsList;
    // If the palette lists a material twice, the first index is returned; a material outside the
    // palette gives -1.
    const auto it = std::find(list.begin(), list.end(), AssignedMaterial);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void BallManager::PlayBallSpawnFX() {
    FXManager* hub = FXManager::fx(GetScene());
    InGameManager* round = RGOM ? RGOM->InGameMgr.Get() : nullptr;
    BallSpawnerManager* spawner = round ? round->GetBallsSpawnerManager() : nullptr;
    if (!hub || !spawner) return;
    // Shown at the spawner, not at the ball, and this holds for a woken dormant ball too, since
    // waking also runs Init.
    hub->PlayBallSpawnFX(ColorId(), spawner->GetTransform().Position());
    if (SceneObject* body = spawner->SpawnerMeshTransform.Get())
        hub->doShakeScale(body->GetTransform(), 0.2f);
}

void BallManager::PlayBallCollectedFX() {
    FXManager* hub = FXManager::fx(GetScene());
    InGameManager* round = RGOM ? RGOM->InGameMgr.Get() : nullptr;
    BallCollectorManager* cup = round ? round->GetBallsCollectorManager() : nullptr;
    if (!hub || !cup) return;
    // Shown at the cup, whose mesh is shaken as well.
    hub->PlayBallCollectedFX(ColorId(), cup->GetTransform().Position());
    if (SceneObject* body = cup->beerCupMesh.Get()) hub->doShakeScale(body->GetTransform(), 0.3f);
}

void BallManager::PlayBallExplosionFX() {
    // Unlike the other two effects, this one plays at the ball's own position and needs no round.
    if (FXManager* hub = FXManager::fx(GetScene()))
        hub->PlayBallExplosionFX(ColorId(), GetTransform().Position());
}

}  // namespace rc
