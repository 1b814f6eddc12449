#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;

enum class GameState : int32_t {
    Unknown = 0,
    MainMenu = 1,
    Settings = 2,
    InGame = 3,
    LevelFailed = 4,
    LevelComplete = 5
};

/// Name of a game state ("InGame").
const char* GameStateName(GameState s);

/// The top-level state machine: starts the first round, reports round starts and ends to
/// analytics, fires the success or failure pulse, persists progress and switches the panels.
class GameStateManager : public Component {
    RC_COMPONENT(GameStateManager)
public:
    Ref<RefGOManager> RGOM;
    Ref<SceneObject> InGameUI;
    Ref<SceneObject> LevelCompleteUI;
    Ref<SceneObject> LevelFailedUI;
    GameState CurGameState = GameState::Unknown;
    int32_t LaunchCount = 0;

    /// Change state with its effects; a set to the current state does nothing.
    void SetGameState(GameState state);
    GameState GetGameState() const { return CurGameState; }
    void GotoLevelComplete() { SetGameState(GameState::LevelComplete); }
    void GotoLevelFailed() { SetGameState(GameState::LevelFailed); }
    /// Next button of the level-complete panel.
    void OnNextLevelButtonPressed();
    /// Retry button of the HUD: rebuilds the round only.
    void OnRetryButtonPressed();
    /// Retry button of the level-complete panel.
    void OnLCRetryButtonPressed();
    /// "Level_" and the 1-based level number padded to four digits.
    std::string GetLevelString() const;

    void Awake() override;
    void Start() override;
};

}  // namespace rc
