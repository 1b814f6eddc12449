#include "game/flow/LevelManager.h"

#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"

namespace rc {

RC_REGISTER(LevelManager, "LevelManager") { t.Field("TargetCollectCt", &LevelManager::TargetCollectCt); }

void LevelManager::Init(RefGOManager* rgom) { RGOM = rgom; }

void LevelManager::StartDropping() {}

bool LevelManager::IsWon() const {
    // The spawner and the cup are not part of the game yet, so the round cannot be won.
    return false;
}

void LevelManager::Update() {
    if (RGOM && IsWon()) RGOM->InGameMgr->GotoLevelComplete();
}

}  // namespace rc
