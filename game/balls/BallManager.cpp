#include "game/balls/BallManager.h"

#include <cmath>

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
    SetBallColors(-1);
    PlayBallSpawnFX();
}

glm::vec3 BallManager::GetBallVelocity() const {
    return CurRB ? CurRB->Velocity() : glm::vec3(0.0f);
}

float BallManager::SmoothingOver(float seconds) {
    return 1.0f - std::pow(1.0f - ForceSmoothing, seconds / TuningFrameTime);
}

glm::vec3 BallManager::AppliedForce(const glm::vec3& curForce, float seconds) {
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

// The palette and the effects hub are not part of the game yet: a ball keeps its template's
// look and plays no effects.
void BallManager::SetBallColors(int) {}
void BallManager::PlayBallSpawnFX() {}
void BallManager::PlayBallCollectedFX() {}
void BallManager::PlayBallExplosionFX() {}

}  // namespace rc
