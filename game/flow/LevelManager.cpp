#include "game/flow/LevelManager.h"

#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallKillBoxManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"

namespace rc {

RC_REGISTER(LevelManager, "LevelManager") { t.Field("TargetCollectCt", &LevelManager::TargetCollectCt); }

void LevelManager::Init(RefGOManager* rgom) {
    RGOM = rgom;
    BallSpawnerMgr = GameObject().GetComponentInChildren<BallSpawnerManager>();
    if (BallSpawnerMgr) BallSpawnerMgr->Init(rgom);
    BallCollectorMgr = GameObject().GetComponentInChildren<BallCollectorManager>();
    if (BallCollectorMgr) BallCollectorMgr->Init(rgom, TargetCollectCt);
    for (BallKillBoxManager* k : GameObject().GetComponentsInChildren<BallKillBoxManager>()) k->Init(rgom);
}

BallSpawnerManager* LevelManager::GetBallsSpawnerManager() const { return BallSpawnerMgr.Get(); }
BallCollectorManager* LevelManager::GetBallsCollectorManager() const { return BallCollectorMgr.Get(); }

void LevelManager::StartDropping() {
    if (BallSpawnerMgr) BallSpawnerMgr->StartSpawning();
}

bool LevelManager::IsWon() const {
    // A level without a spawner or a cup is broken data; it simply cannot be won.
    if (!BallSpawnerMgr || !BallCollectorMgr) return false;
    if (!BallSpawnerMgr->IsFinishedSpawning()) return false;
    if (BallCollectorMgr->GetCollectBallCt() < TargetCollectCt) return false;
    return BallCollectorMgr->IsFinishedCollecting();
}

void LevelManager::Update() {
    if (RGOM && IsWon()) RGOM->InGameMgr->GotoLevelComplete();
}

}  // namespace rc
