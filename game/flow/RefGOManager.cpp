/*
 * Registers the hub's fields under the names by which scene data fills them; the hub has no
 * behaviour of its own.
 */
#include "game/flow/RefGOManager.h"

#include "game/balls/AllBallsManager.h"
#include "game/drawing/DrawRope.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/settings/AudioManager.h"
#include "platform/scene/TypeBuilder.h"
#include "platform/ui/TextLabel.h"

namespace rc {

// The string is the name that data uses, so renaming one here means changing the data as well.
// CurDrawRope differs from the rest: InGameManager::StartNewGame overwrites it every round, so a
// value set in the data lasts only until the first round starts.
RC_REGISTER(RefGOManager, "RefGOManager") {
    t.Field("GameStateMgr", &RefGOManager::GameStateMgr)
        .Field("AllLevelsMgr", &RefGOManager::AllLevelsMgr)
        .Field("InGameMgr", &RefGOManager::InGameMgr)
        .Field("AudioMgr", &RefGOManager::AudioMgr)
        .Field("AllBallsMgr", &RefGOManager::AllBallsMgr)
        .Field("CurDrawRope", &RefGOManager::CurDrawRope)
        .Field("RodsDrawHandlerTemplate", &RefGOManager::RodsDrawHandlerTemplate)
        .Field("BallTemplate", &RefGOManager::BallTemplate)
        .Field("BallCollectorEfxTemplates", &RefGOManager::BallCollectorEfxTemplates)
        .Field("CollectStartCol", &RefGOManager::CollectStartCol)
        .Field("CollectReachedCol", &RefGOManager::CollectReachedCol)
        .Field("MainCanvas", &RefGOManager::MainCanvas)
        .Field("LevelText", &RefGOManager::LevelText)
        .Field("CoinImg", &RefGOManager::CoinImg)
        .Field("CoinsViewGO", &RefGOManager::CoinsViewGO);
}

}  // namespace rc
