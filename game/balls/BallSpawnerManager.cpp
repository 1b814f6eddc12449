/*
 * Runs the timed release of a round's balls on the physics step. Init parks the spawner in Idle,
 * StartSpawning switches it to Spawning, and FixedUpdate then passes one position at a time to the
 * ball registry until the count reaches the target and the state becomes Done. Each change of
 * state restamps LastSpawnTime, the moment the next gap is measured from.
 */
#include "game/balls/BallSpawnerManager.h"

#include "game/balls/AllBallsManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/core/Random.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(BallSpawnerManager, "BallSpawnerManager") {
    t.Field("TargetSpawnCt", &BallSpawnerManager::TargetSpawnCt)
        .Field("RGOM", &BallSpawnerManager::RGOM)
        .Field("CurBallSpawnerState", &BallSpawnerManager::CurBallSpawnerState)
        .Field("LastSpawnTime", &BallSpawnerManager::LastSpawnTime)
        .Field("CurSpawnCt", &BallSpawnerManager::CurSpawnCt)
        .Field("SpawnerMeshTransform", &BallSpawnerManager::SpawnerMeshTransform);
}

float BallSpawnerManager::Now() const {
    return static_cast<float>(GetScene().GetTime().fixedTime);
}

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

void BallSpawnerManager::FixedUpdate() {
    if (CurBallSpawnerState != BallSpawnerState::Spawning) return;
    const float now = Now();
    const uint64_t frame = GetScene().GetTime().frameCount;
    // The physics clock moves in whole steps that are not exact in binary: a little slack
    // keeps five steps of 0.02 s at one gap.
    constexpr float kSlack = 1e-4f;
    // The first ball waits a full gap too: started at 2.0 s, it leaves at about 2.1 s.
    // LastSpawnTime then takes the current time, so a delay is not made up later.
    if (now - LastSpawnTime >= SpawnGap - kSlack && CurSpawnCt < TargetSpawnCt &&
        frame != lastReleaseFrame_) {
        LastSpawnTime = now;
        lastReleaseFrame_ = frame;
        ++CurSpawnCt;
        glm::vec3 pos = GetTransform().Position();
        pos.x += Require<Random>().Range(-PosOffset, PosOffset);
        // The release is counted already, so without a hub or registry the spawner still runs on
        // to Done.
        if (AllBallsManager* reg = RGOM ? RGOM->AllBallsMgr.Get() : nullptr) reg->SpawnPlayerBall(pos);
    }
    if (CurSpawnCt >= TargetSpawnCt) SetCurBallSpawnerState(BallSpawnerState::Done);
}

}  // namespace rc
