/*
 * Drives the game's states and what each change sets off: analytics events, haptics, saved
 * progress and which of three panels is visible. Start enters InGame, and from there the
 * registered operations and button handlers move between playing, failed and complete, nearly all
 * through SetGameState. Level progress itself lives in AllLevelsManager and play in InGameManager,
 * both reached through RGOM, which must be filled before Start.
 */
#include "game/flow/GameStateManager.h"

#include <cstdio>
#include <limits>

#include "game/flow/AllLevelsManager.h"
#include "game/flow/Constants.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(GameStateManager, "GameStateManager") {
    t.Field("RGOM", &GameStateManager::RGOM)
        .Field("InGameUI", &GameStateManager::InGameUI)
        .Field("LevelCompleteUI", &GameStateManager::LevelCompleteUI)
        .Field("LevelFailedUI", &GameStateManager::LevelFailedUI)
        .Op("OnNextLevelButtonPressed", &GameStateManager::OnNextLevelButtonPressed)
        .Op("OnRetryButtonPressed", &GameStateManager::OnRetryButtonPressed)
        .Op("OnLCRetryButtonPressed", &GameStateManager::OnLCRetryButtonPressed)
        .Op("GotoLevelComplete", &GameStateManager::GotoLevelComplete)
        .Op("GotoLevelFailed", &GameStateManager::GotoLevelFailed);
}

const char* GameStateName(GameState s) {
    switch (s) {
        case GameState::Unknown:
            return "Unknown";
        case GameState::MainMenu:
            return "MainMenu";
        case GameState::Settings:
            return "Settings";
        case GameState::InGame:
            return "InGame";
        case GameState::LevelFailed:
            return "LevelFailed";
        case GameState::LevelComplete:
            return "LevelComplete";
    }
    return "Unknown";
}

// A stored 4 becomes 5, while a stored -3 is reset to 0 and then counted up to 1. The new count is
// written back at once, so each launch counts even if it ends early.
void GameStateManager::Awake() {
    // Launch counter. A hand-edited count below zero starts again from zero; at the largest
    // value it stays there rather than wrap.
    PrefStore& prefs = Require<PrefStore>();
    if (prefs.HasKey(Constants::PPLaunchCount)) LaunchCount = prefs.GetInt(Constants::PPLaunchCount, 0);
    if (LaunchCount < 0) {
        GetLog().Warning(std::string("prefs: ") + Constants::PPLaunchCount + " " +
                         std::to_string(LaunchCount) + " is out of range; counting from 0");
        LaunchCount = 0;
    }
    if (LaunchCount == std::numeric_limits<int32_t>::max())
        GetLog().Warning(std::string("prefs: ") + Constants::PPLaunchCount +
                         " is at its largest value; it stays there");
    else
        ++LaunchCount;
    prefs.SetInt(Constants::PPLaunchCount, LaunchCount);
}

void GameStateManager::Start() {
    // Entering InGame reads the current level index, which AllLevelsManager loads from the
    // preferences in its Awake.
    SetGameState(GameState::InGame);
    AppSettings& app = Require<AppSettings>();
    app.targetFrameRate = 300;
    app.sleepTimeout = AppSettings::kNeverSleep;
}

void GameStateManager::SetGameState(GameState state) {
    // Asking for the current state again does nothing, so a repeated win cannot send a second
    // event or haptic.
    if (state == CurGameState) return;
    AnalyticsQueue& analytics = Require<AnalyticsQueue>();
    Haptics& haptics = Require<Haptics>();
    switch (state) {
        case GameState::InGame:
            analytics.GameStarted(GetLevelString());
            RGOM->InGameMgr->StartNewGame();
            break;
        case GameState::LevelFailed:
            analytics.GameFinished(false, 0, GetLevelString());
            haptics.Play(HapticType::Failure);
            break;
        case GameState::LevelComplete:
            // Progress is on disk before the event goes out: a kill in between keeps the win.
            RGOM->AllLevelsMgr->OnLevelComplete();
            // OnLevelComplete changes only the stored index, so the event still names the level
            // just finished.
            analytics.GameFinished(true, 0, GetLevelString());
            haptics.Play(HapticType::Success);
            break;
        // States without a case send nothing, and below they hide all three panels.
        default:
            break;
    }
    InGameUI->SetActive(state == GameState::InGame);
    LevelCompleteUI->SetActive(state == GameState::LevelComplete);
    LevelFailedUI->SetActive(state == GameState::LevelFailed);
    // The state is recorded last, so code called from the steps above still sees the previous one.
    CurGameState = state;
}

void GameStateManager::OnNextLevelButtonPressed() {
    // The index must advance first, or the start event would name the old level. From index 4 it
    // becomes 5 and the event says Level_0006.
    RGOM->AllLevelsMgr->GotoNextLevel();
    SetGameState(GameState::InGame);
}

void GameStateManager::OnRetryButtonPressed() {
    // Calls StartNewGame directly, so it restarts even while already InGame, where SetGameState
    // would return early. No start event is sent and the panels stay as they are.
    RGOM->InGameMgr->StartNewGame();
}

// Replays the level just won, since the index has not moved; the stored preference already points
// to the next one.
void GameStateManager::OnLCRetryButtonPressed() {
    SetGameState(GameState::InGame);
}

std::string GameStateManager::GetLevelString() const {
    // Widening before the + 1 avoids overflow at the largest index. Index 0 gives Level_0001, and
    // numbers above 9999 simply grow longer, well within the buffer.
    const long long number = static_cast<long long>(RGOM->AllLevelsMgr->GetCurLevelIdx()) + 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "Level_%04lld", number);
    return buf;
}

}  // namespace rc
