#include "game/balls/BallSpawnerManager.h"

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallsHub.h"
#include "game/flow/RefGOManager.h"
#include "platform/core/Random.h"

namespace rc {

RC_REGISTER(BallSpawnerManager, "BallSpawnerManager") {
    t.Field("TargetSpawnCt", &BallSpawnerManager::TargetSpawnCt)
        .Field("RGOM", &BallSpawnerManager::RGOM)
        .Field("CurBallSpawnerState", &BallSpawnerManager::CurBallSpawnerState)
        .Field("LastSpawnTime", &BallSpawnerManager::LastSpawnTime)
        .Field("CurSpawnCt", &BallSpawnerManager::CurSpawnCt)
        .Field("SpawnerMeshTransform", &BallSpawnerManager::SpawnerMeshTransform);
}

float BallSpawnerManager::Now() const { return static_cast<float>(GetScene().GetTime().time); }

void BallSpawnerManager::Init(RefGOManager* rgom) {
    RGOM = rgom;
    SetCurBallSpawnerState(BallSpawnerState::Idle);
}

void BallSpawnerManager::StartSpawning() {
    if (CurBallSpawnerState == BallSpawnerState::Spawning) return;
    CurBallSpawnerState = BallSpawnerState::Spawning;
    LastSpawnTime = Now();
}

void BallSpawnerManager::SetCurBallSpawnerState(BallSpawnerState newState) {
    if (newState == CurBallSpawnerState) return;
    CurBallSpawnerState = newState;
    LastSpawnTime = Now();
}

void BallSpawnerManager::Update() {
    if (CurBallSpawnerState != BallSpawnerState::Spawning) return;
    const float now = Now();
    if (now - LastSpawnTime >= SpawnGap && CurSpawnCt < TargetSpawnCt) {
        LastSpawnTime = now;
        ++CurSpawnCt;
        glm::vec3 pos = GetTransform().Position();
        pos.x += Random::Global().Range(-PosOffset, PosOffset);
        BallsHub::AllBalls(RGOM.Get())->SpawnPlayerBall(pos);
    }
    if (CurSpawnCt >= TargetSpawnCt) SetCurBallSpawnerState(BallSpawnerState::Done);
}

}  // namespace rc
