#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;
class LevelManager;
class LevelCompleteEfxManager;
class Camera;
class BallSpawnerManager;
class BallCollectorManager;
class LevelHinter;

enum class InGameState : int32_t {
    Unknown = -1,
    Loading = 0,
    InGameDrawing = 1,
    InGameDropping = 2,
    LevelFailed = 3,
    LevelComplete = 4
};

/// Name of a round state ("InGameDrawing").
const char* InGameStateName(InGameState s);

/// Runs one round: fits the camera once, builds each round in a fresh container, tracks the
/// round state with its effects on the HUD and game speed, and plays the won round's ending.
class InGameManager : public Component {
    RC_COMPONENT(InGameManager)
public:
    Ref<RefGOManager> RGOM;
    Ref<SceneObject> InGameDrawingPanelUI;
    Ref<SceneObject> SettingsPanelGO;
    bool IsSettingsOpen = false;
    Ref<SceneObject> VideoFingerContainerGO;
    Ref<SceneObject> InGameContainerGO;
    Ref<Camera> MainCamera;
    Ref<LevelManager> LvlMgr;
    /// The current level's celebration; may be empty.
    Ref<LevelCompleteEfxManager> LevelCompleteEfxMgr;
    Ref<SceneObject> CurDrawHandler;
    Ref<SceneObject> GoButtonGO;  ///< starts the drop in rope levels
    InGameState CurInGameState = InGameState::Unknown;

    /// Build a fresh round from the current level.
    void StartNewGame();
    /// Round state change with its effects; a set to the current state does nothing.
    void SetInGameState(InGameState newState);
    InGameState GetInGameState() const { return CurInGameState; }
    /// Start the spawner and enter the dropping state.
    void StartDropping();
    /// Start the level-complete sequence, once, while dropping.
    void GotoLevelComplete();
    /// Enter the failed state in both state machines.
    void GotoLevelFailed();
    /// The Go button of a rope level: wake the drawn ropes and the level's hanging parts, then
    /// start the drop. Only while drawing in a round with a rope builder.
    void OnGoButtonPressed();
    void ShowSettingsScreen();
    void HideSettingsScreen();
    bool GetIsSettingsOpen() const { return IsSettingsOpen; }
    SceneObject* GetCurDrawHandler() const { return CurDrawHandler.Get(); }
    /// The current level's spawner and cup (through the level root).
    BallSpawnerManager* GetBallsSpawnerManager() const;
    BallCollectorManager* GetBallsCollectorManager() const;

    /// The camera fit: move the camera back along its line through the origin until at least
    /// the minimum width is visible.
    static glm::vec3 FitCameraPosition(const glm::vec3& position, float fovDegrees, float aspect);

    void Awake() override;
    void Update() override;

private:
    Routine LevelCompleteRoutine();
    void UpdateGoButton();
    void UpdateFingerPointer(bool down, const glm::vec3& position);
    /// True once the round's stroke has begun: its rod, or a rope level's first rope.
    bool HasDrawnStroke() const;
    bool ropeStrokeBegun_ = false;  // a rope level's first stroke has begun this round
    Ref<LevelHinter> hinter_;       // this round's level hinter: the prompt steps aside for its hint
    void UpdateDrawPrompt(bool fingerDown);
};

}  // namespace rc
