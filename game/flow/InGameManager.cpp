/*
 * Builds each round under one container object that can be destroyed as a unit, and moves the
 * round from drawing through dropping to a win or a loss. StartNewGame instantiates the level and
 * its drawing handler, then opens drawing; the Go button leads to StartDropping, and the two
 * ending methods pass the result on to the game state machine. SetInGameState keeps panel, game
 * speed and Go button in step with the state. Update works beside this, deriving the drawing
 * prompt each frame from pointer, hint and stroke. RGOM must be set before a round starts.
 */
#include "game/flow/InGameManager.h"

#include <cmath>
#include <string>

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallInactiveManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/drawing/DrawRod.h"
#include "game/drawing/DrawRope.h"
#include "game/drawing/RopeAttachable.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/Constants.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/LevelCompleteEfxManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "game/hints/LevelHinter.h"
#include "platform/app/Engine.h"
#include "platform/render/Camera.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeBuilder.h"
#include "platform/ui/TextLabel.h"

namespace rc {

RC_REGISTER(InGameManager, "InGameManager") {
    t.Field("RGOM", &InGameManager::RGOM)
        .Field("InGameDrawingPanelUI", &InGameManager::InGameDrawingPanelUI)
        .Field("SettingsPanelGO", &InGameManager::SettingsPanelGO)
        .Field("VideoFingerContainerGO", &InGameManager::VideoFingerContainerGO)
        .Field("GoButtonGO", &InGameManager::GoButtonGO)
        .Op("OnGoButtonPressed", &InGameManager::OnGoButtonPressed)
        .Op("StartDropping", &InGameManager::StartDropping)
        .Op("ShowSettingsScreen", &InGameManager::ShowSettingsScreen)
        .Op("HideSettingsScreen", &InGameManager::HideSettingsScreen)
        .Op("GotoLevelFailed", &InGameManager::GotoLevelFailed);
}

const char* InGameStateName(InGameState s) {
    switch (s) {
        case InGameState::Unknown:
            return "Unknown";
        case InGameState::Loading:
            return "Loading";
        case InGameState::InGameDrawing:
            return "InGameDrawing";
        case InGameState::InGameDropping:
            return "InGameDropping";
        case InGameState::LevelFailed:
            return "LevelFailed";
        case InGameState::LevelComplete:
            return "LevelComplete";
    }
    // Reached for a number cast to the enum that matches no enumerator, such as 7.
    return "Unknown";
}

// Compares the width visible at the origin's distance with the minimum. From (0, 0, -10) with a 60
// degree field of view and aspect 0.5, t is about 0.577, the height 11.5 and the width 5.8; were
// the minimum 8, the distance would become 8 / 0.5 * 0.5 / 0.577, about 13.9, giving (0, 0,
// -13.9). A view already wide enough keeps its position.
glm::vec3 InGameManager::FitCameraPosition(const glm::vec3& position, float fovDegrees, float aspect) {
    const float d = glm::length(position);
    // A camera at the origin has no direction to move along, and the next step would divide by
    // zero.
    if (d <= 0.0f) return position;
    const glm::vec3 u = -position / d;
    const float t = std::tan(fovDegrees * 0.5f * 0.017453292f);
    const float h = (d + d) * t;
    const float w = h * aspect;
    if (Constants::CameraMinFrustrumWidth > w) {
        const float d2 = (Constants::CameraMinFrustrumWidth / aspect) * 0.5f / t;
        // u points from the camera to the origin, so its negative keeps the camera on the side it
        // started from.
        return -u * d2;
    }
    return position;
}

void InGameManager::Awake() {
    if (VideoFingerContainerGO) VideoFingerContainerGO->SetActive(false);
    MainCamera = Camera::Main(GetScene());
    if (!MainCamera) return;
    Transform& ct = MainCamera->GetTransform();
    ct.SetPosition(FitCameraPosition(ct.Position(), MainCamera->FieldOfView, MainCamera->Aspect()));
}

void InGameManager::StartNewGame() {
    // The last round's level and drawing handler are children of this container, so destroying it
    // removes both.
    if (InGameContainerGO) {
        GetScene().Destroy(InGameContainerGO.Get());
        InGameContainerGO.Reset();
    }
    IsSettingsOpen = false;
    SettingsPanelGO->SetActive(false);

    SceneObject* container = GetScene().CreateObject("InGameContainerGO");
    container->SetParent(&GameObject(), true);
    InGameContainerGO = container;

    AllLevelsManager* levels = RGOM->AllLevelsMgr.Get();
    // The index counts from zero: index 0 reads "level : 1".
    if (RGOM->LevelText)
        RGOM->LevelText->SetText("level : " +
                                 std::to_string(static_cast<long long>(levels->GetCurLevelIdx()) + 1));

    if (RGOM->AllBallsMgr) RGOM->AllBallsMgr->StartNewGame();

    std::shared_ptr<const Template> level = levels->GetLevelTemplate();
    SceneObject* levelRoot = GetScene().Instantiate(*level, container);
    LvlMgr = levelRoot->GetComponent<LevelManager>();
    // Init is what finds the spawner and the cup, so the two getters below answer null until it
    // has run.
    if (LvlMgr) LvlMgr->Init(RGOM.Get());
    for (BallInactiveManager* d : levelRoot->GetComponentsInChildren<BallInactiveManager>())
        d->Init(RGOM.Get());
    hinter_ = levelRoot->GetComponentInChildren<LevelHinter>(true);
    LevelCompleteEfxMgr = levelRoot->GetComponentInChildren<LevelCompleteEfxManager>();
    // Init also hides the effects, so none shows before the win.
    if (LevelCompleteEfxMgr) LevelCompleteEfxMgr->Init(RGOM.Get());

    // A level's own handler takes precedence over the hub's rod handler.
    std::shared_ptr<const Template> handler = RGOM->RodsDrawHandlerTemplate;
    if (LvlMgr && LvlMgr->DrawHandlerTemplate) handler = LvlMgr->DrawHandlerTemplate;
    // Cleared first so that a round without a handler does not keep the previous round's rope
    // builder; a handler with no DrawRope leaves it empty too.
    RGOM->CurDrawRope.Reset();
    if (handler) {
        CurDrawHandler = GetScene().Instantiate(*handler, container);
        if (DrawRod* rod = CurDrawHandler->GetComponent<DrawRod>()) rod->Init(RGOM.Get());
        RGOM->CurDrawRope = CurDrawHandler->GetComponent<DrawRope>();
    }

    // A restart during drawing is already in this state, and the call then returns early. The
    // panel and the Go button are therefore set directly below, after CurDrawRope has its new
    // value.
    SetInGameState(InGameState::InGameDrawing);
    ropeStrokeBegun_ = false;
    InGameDrawingPanelUI->SetActive(true);
    UpdateGoButton();
}

void InGameManager::SetInGameState(InGameState newState) {
    if (newState == CurInGameState) return;
    InGameDrawingPanelUI->SetActive(newState == InGameState::InGameDrawing);
    // Only the drop runs at double speed; entering any other state brings the scale back to 1.
    GetScene().GetTime().timeScale = newState == InGameState::InGameDropping ? 2.0f : 1.0f;
    // Stored before the button update, which reads this field.
    CurInGameState = newState;
    UpdateGoButton();
}

// Derived from the state and the rope builder, so it has to be called again after either changes.
void InGameManager::UpdateGoButton() {
    if (SceneObject* go = GoButtonGO.Get())
        go->SetActive(CurInGameState == InGameState::InGameDrawing && RGOM && RGOM->CurDrawRope);
}

void InGameManager::OnGoButtonPressed() {
    DrawRope* ropes = RGOM ? RGOM->CurDrawRope.Get() : nullptr;
    // After the first press the state is no longer drawing, so a second press does nothing.
    if (!ropes || CurInGameState != InGameState::InGameDrawing) return;
    ropes->AllowRopeDrawing = false;
    ropes->ActivateAllRopes();
    // Hanging parts of the level (planks, weights) come free with the ropes.
    if (LvlMgr)
        for (RopeAttachable* a : LvlMgr->GameObject().GetComponentsInChildren<RopeAttachable>())
            a->ActivateRopeAttachable();
    StartDropping();
}

// The dropping state is what lets LevelManager::FixedUpdate test for a loss and GotoLevelComplete
// accept a win.
void InGameManager::StartDropping() {
    if (LvlMgr && LvlMgr->GetBallsSpawnerManager()) LvlMgr->GetBallsSpawnerManager()->StartSpawning();
    SetInGameState(InGameState::InGameDropping);
}

BallSpawnerManager* InGameManager::GetBallsSpawnerManager() const {
    return LvlMgr ? LvlMgr->GetBallsSpawnerManager() : nullptr;
}

BallCollectorManager* InGameManager::GetBallsCollectorManager() const {
    return LvlMgr ? LvlMgr->GetBallsCollectorManager() : nullptr;
}

// LevelManager::FixedUpdate calls this on every step while the win test holds. The state leaves
// dropping at once, so just the first call starts the routine.
void InGameManager::GotoLevelComplete() {
    if (CurInGameState != InGameState::InGameDropping) return;
    SetInGameState(InGameState::LevelComplete);
    StartRoutine(LevelCompleteRoutine());
}

Routine InGameManager::LevelCompleteRoutine() {
    // The celebration belongs to the level instance: a retry during the wait destroys it, and the
    // wait goes on regardless.
    if (LevelCompleteEfxMgr) LevelCompleteEfxMgr->PlayAllEfxs();
    // Effects start after a random delay of up to one second, so each has its turn before the
    // panel appears.
    co_await WaitSeconds{1.5f};
    RGOM->GameStateMgr->SetGameState(GameState::LevelComplete);
}

// The round leaves dropping first, which restores normal speed before the outer state machine
// reacts. The state is not checked here; LevelManager calls this only while dropping.
void InGameManager::GotoLevelFailed() {
    SetInGameState(InGameState::LevelFailed);
    RGOM->GameStateMgr->SetGameState(GameState::LevelFailed);
}

// Touches the flag and the panel alone; round state and time scale stay as they are.
void InGameManager::ShowSettingsScreen() {
    IsSettingsOpen = true;
    SettingsPanelGO->SetActive(IsSettingsOpen);
}

void InGameManager::HideSettingsScreen() {
    IsSettingsOpen = false;
    SettingsPanelGO->SetActive(IsSettingsOpen);
}

void InGameManager::Update() {
    const Input& in = Require<Input>();
    // In a rope level the drawing hint makes way for the ropes once the first stroke begins.
    if (RGOM && RGOM->CurDrawRope && CurInGameState == InGameState::InGameDrawing &&
        in.GetMouseButtonDown(0) && !in.PointerConsumed())
        ropeStrokeBegun_ = true;
    bool down = false;
    bool seen = false;
    glm::vec3 pos(0.0f);
    if (in.IsMousePointer()) {
        down = in.GetMouseButtonDown(0) || in.GetMouseButton(0);
        // The release frame counts as seen although down is false, so that UpdateFingerPointer
        // gets a call that hides the finger.
        seen = down || in.GetMouseButtonUp(0);
        pos = in.MousePosition();
    } else if (in.TouchCount() > 0) {
        const Touch& t = in.GetTouch(0);
        down =
            t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary;
        seen = true;
        pos = glm::vec3(t.position, 0.0f);
    }
    // Runs on frames without a pointer too, so the prompt can return after a finger lifts without
    // having begun a stroke.
    UpdateDrawPrompt(down);
    if (seen && Constants::EnableTakingVideos) UpdateFingerPointer(down, pos);
}

// A rod shows its stroke by CanDrawRod turning false, while ropes rely on the flag that Update
// sets and StartNewGame clears.
bool InGameManager::HasDrawnStroke() const {
    const SceneObject* handler = CurDrawHandler.Get();
    const DrawRod* rod = handler ? handler->GetComponent<DrawRod>() : nullptr;
    return ropeStrokeBegun_ || (rod && !rod->CanDrawRod);
}

// The prompt steps aside while the finger is on the playfield or the hint is showing, and stays
// away once this round's stroke has begun; a press the UI took (a button) does not count.
void InGameManager::UpdateDrawPrompt(bool fingerDown) {
    if (!InGameDrawingPanelUI) return;
    const bool hint = hinter_ && hinter_->HintRequested();
    const bool show =
        CurInGameState == InGameState::InGameDrawing && !fingerDown && !hint && !HasDrawnStroke();
    // Compared first so that the panel is switched only on a change, not on every frame.
    if (InGameDrawingPanelUI->ActiveSelf() != show) InGameDrawingPanelUI->SetActive(show);
}

// The pointer position is used unconverted as a local position, and only while pressed; on release
// the object is just hidden.
void InGameManager::UpdateFingerPointer(bool down, const glm::vec3& position) {
    if (!VideoFingerContainerGO) return;
    VideoFingerContainerGO->SetActive(down);
    if (!down) return;
    VideoFingerContainerGO->GetTransform().SetLocalPosition(position);
}

}  // namespace rc
