#include "game/balls/BallManager.h"

#include "game/flow/RefGOManager.h"
#include "platform/core/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MaterialAsset.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"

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

void BallManager::Awake() { BallMesh = GetComponentInChildren<MeshRenderer>(); }

void BallManager::Init(RefGOManager* rgom) {
    RGOM = rgom;
    const float s = Random::Global().Range(BallSizeRange.x, BallSizeRange.y);
    GetTransform().SetLocalScale(glm::vec3(s));
    CurRB = GetComponent<Rigidbody>();
    SetBallColors(-1);
    PlayBallSpawnFX();
}

glm::vec3 BallManager::GetBallVelocity() const { return CurRB ? CurRB->Velocity() : glm::vec3(0.0f); }

void BallManager::Update() {
    CurForce = CurForce + (TargetForce - CurForce) * ForceSmoothing;
    if (CurRB) CurRB->AddForce(CurForce);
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
