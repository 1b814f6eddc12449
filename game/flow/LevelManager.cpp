/*
 * Decides when a round ends, from the spawner, the cup and the speed of the balls in play. Init
 * finds the level's parts and must run before the tests mean anything. Each physics step then
 * tests for a win, and while the round is dropping updates two timestamps, the last activity and
 * the last cup entry, from which the loss test measures its waits. The result goes to
 * InGameManager, which owns the round state.
 */
#include "game/flow/LevelManager.h"

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallKillBoxManager.h"
#include "game/balls/BallManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(LevelManager, "LevelManager") {
    t.Field("TargetCollectCt", &LevelManager::TargetCollectCt)
        .Field("DrawHandlerTemplate", &LevelManager::DrawHandlerTemplate);
}

float LevelManager::Now() const {
    return static_cast<float>(GetScene().GetTime().fixedTime);
}

void LevelManager::Init(RefGOManager* rgom) {
    RGOM = rgom;
    // Both waits start from this round's time, so earlier rounds do not count.
    quietSince_ = lastEntry_ = Now();
    BallSpawnerMgr = GameObject().GetComponentInChildren<BallSpawnerManager>();
    if (BallSpawnerMgr) BallSpawnerMgr->Init(rgom);
    BallCollectorMgr = GameObject().GetComponentInChildren<BallCollectorManager>();
    if (BallCollectorMgr) BallCollectorMgr->Init(rgom, TargetCollectCt);
    for (BallKillBoxManager* k : GameObject().GetComponentsInChildren<BallKillBoxManager>()) k->Init(rgom);
}

BallSpawnerManager* LevelManager::GetBallsSpawnerManager() const {
    return BallSpawnerMgr.Get();
}
BallCollectorManager* LevelManager::GetBallsCollectorManager() const {
    return BallCollectorMgr.Get();
}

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

bool LevelManager::IsLost() const {
    if (!BallSpawnerMgr || !BallCollectorMgr) return false;
    if (!BallSpawnerMgr->IsFinishedSpawning()) return false;
    // With a target of 20, a cup holding 20 that has not settled is neither won nor lost; at 19
    // the waits below decide.
    if (BallCollectorMgr->GetCollectBallCt() >= TargetCollectCt) return false;
    // A little slack: the physics clock moves in steps that are not exact in binary.
    const float now = Now();
    return now - quietSince_ >= StuckDuration - 1e-4f || now - lastEntry_ >= GiveUpDuration - 1e-4f;
}

// If spawning ends at 20 s, the last ball enters at 22 s and the others stop at 24 s, the round is
// lost at about 27 s, three seconds after the last movement. If they never stop, it is lost at
// about 32 s, ten seconds after the last entry.
void LevelManager::TrackQuiet() {
    const float now = Now();
    bool moving = !BallSpawnerMgr || !BallSpawnerMgr->IsFinishedSpawning();
    if (AllBallsManager* balls = RGOM->AllBallsMgr.Get())
        for (const Ref<BallManager>& b : balls->AllBallMgrs)
            if (b && glm::length(b->GetBallVelocity()) > StuckSpeed) moving = true;
    if (!BallSpawnerMgr || !BallSpawnerMgr->IsFinishedSpawning()) lastEntry_ = now;
    if (moving) quietSince_ = now;
    // An entry counts as activity even when no ball in play is fast enough; the comparison keeps
    // the time from moving backwards.
    if (BallCollectorMgr && BallCollectorMgr->LastCollectTime > quietSince_)
        quietSince_ = BallCollectorMgr->LastCollectTime;
    if (BallCollectorMgr && BallCollectorMgr->LastCollectTime > lastEntry_)
        lastEntry_ = BallCollectorMgr->LastCollectTime;
}

// On the physics step: balls enter the cup and come to rest on steps, so the round ends on the
// same step at any frame rate.
void LevelManager::FixedUpdate() {
    if (!RGOM || !RGOM->InGameMgr) return;
    InGameManager* round = RGOM->InGameMgr.Get();
    // Tested before the state check; GotoLevelComplete itself ignores calls outside dropping.
    if (IsWon()) {
        round->GotoLevelComplete();
        return;
    }
    // Drawing time does not count towards a loss: once dropping, TrackQuiet moves both times up to
    // now while the spawner is unfinished.
    if (round->GetInGameState() != InGameState::InGameDropping) return;
    TrackQuiet();
    if (!IsLost()) return;
    const std::string level = RGOM->GameStateMgr ? RGOM->GameStateMgr->GetLevelString() : GameObject().Name();
    // IsLost returns false without a cup, so the cup reference is set here.
    GetLog().Info("Level failed: " + level + " (" +
                  BallCollectorManager::LabelText(BallCollectorMgr->GetCollectBallCt(), TargetCollectCt) +
                  ")");
    round->GotoLevelFailed();
}

}  // namespace rc
