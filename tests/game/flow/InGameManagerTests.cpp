/*
 * Checks how a round runs from drawing through dropping to its end, plus the camera fit applied
 * when the main scene is created. The camera tests compare positions directly; the round tests
 * drive a whole game through a context, by calling the managers, pressing named button handlers or
 * playing finger touches. The fixture steps one frame first, so a test starts in the drawing phase
 * of the first level with one start event already sent. Results are read from the game and in-game
 * states, the panels, the stored progress, the haptic pulses and the analytics events. Time
 * matters throughout: click actions and the completion screen come after a delay, so tests must
 * simulate frames before they look.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "FlowTestKit.h"
#include "game/drawing/DrawRod.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/scene/Template.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

// The width visible at distance d is 2 * d * tan(30°) * 9/16, about 0.6495 * d. Distance 10 shows
// 6.495 and stays; distance 5 shows 3.248 and is moved to 6.466, which shows about 4.2. The last
// case also has length 5, but lies off the z axis: it must keep its direction and end near (0,
// 3.88, -5.17).
TEST(CameraFit, KeepsOrMovesAlongTheLineThroughTheOrigin) {
    struct Case {
        glm::vec3 in;
        glm::vec3 out;
    } cases[] = {
        {{0, 0, -10}, {0, 0, -10}},     // 6.495 visible: wide enough
        {{0, 0, -5}, {0, 0, -6.466f}},  // 3.248 visible: moved back
        {{0, 3, -4}, glm::normalize(glm::vec3(0, 3, -4)) * 6.466f},
    };
    for (const auto& c : cases) {
        glm::vec3 got = InGameManager::FitCameraPosition(c.in, 60.0f, 9.0f / 16.0f);
        // The expected distance is rounded to three decimals, so the comparison allows a small gap
        // instead of asking for equality.
        EXPECT_NEAR(glm::distance(got, c.out), 0.0f, 2e-3f) << c.in.z;
    }
}

TEST(CameraFit, MainSceneCameraIsFittedOnCreation) {
    // The shipped camera shows enough and stays; one placed too close is moved back along the
    // line through the origin before the first frame.
    struct Case {
        float z;
        float fitted;
    } cases[] = {{-10.0f, -10.0f}, {-5.0f, -6.466f}};
    for (const Case& c : cases) {
        TempDir data;
        // The scene file is edited below, so each case works on its own copy and the built assets
        // stay as they are for other tests.
        fs::copy(GameTestContext::BuildAssetDir(), data.Path(), fs::copy_options::recursive);
        const fs::path scene = data.Path() / "scenes/Main.json";
        // The ordered variant keeps the keys in file order when the document is written back.
        nlohmann::ordered_json doc = nlohmann::ordered_json::parse(std::ifstream(scene));
        for (auto& child : doc["root"]["children"])
            if (child["name"] == "Main Camera") child["position"] = {0.0f, 0.0f, c.z};
        // The temporary stream is flushed and closed at the end of this statement, so the context
        // created next reads the complete file.
        std::ofstream(scene) << doc.dump(2);
        GameTestContext ctx({.dataDir = data.Path()});
        Camera* cam = Camera::Main(ctx.GetScene());
        ASSERT_NE(cam, nullptr);
        EXPECT_NEAR(glm::distance(cam->GetTransform().Position(), glm::vec3(0.0f, 0.0f, c.fitted)), 0.0f,
                    2e-3f)
            << "camera placed at z = " << c.z;
    }
}

// Holds one running game per test. The single step in SetUp matters: tests count events from the
// one start event it leaves behind.
class RoundFlow : public ::testing::Test {
protected:
    void SetUp() override { ctx.Step(); }
    GameStateManager* GS() { return ctx.Runner().GameState(); }
    InGameManager* IG() { return ctx.Runner().InGame(); }
    // Opens the store anew from the user directory instead of asking the running game, so it shows
    // what the next launch would read. -1 means the key was not stored.
    int Stored() { return PrefStore::Open(QuietLog(), ctx.UserDir()).GetInt("pp_levels_cleared", -1); }
    // Wins the current round. StartDropping has to come first, because GotoLevelComplete does
    // nothing in the drawing phase. The completed state follows after a wait of about one and a
    // half seconds, so frames are run until it shows, for 3 s at most.
    void Complete() {
        IG()->StartDropping();
        IG()->GotoLevelComplete();
        ctx.SimulateUntil([&] { return GS()->GetGameState() == GameState::LevelComplete; }, 3.0f);
    }
    GameTestContext ctx;
};

TEST_F(RoundFlow, CompletionStoresProgressAndNextAdvances) {
    Complete();
    // Progress is stored with the win, while the level index moves on with the next button. That
    // is why 1 is stored here and the index is still 0.
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(ctx.Runner().Levels()->GetCurLevelIdx(), 0);
    EXPECT_TRUE(GS()->LevelCompleteUI->ActiveSelf());
    EXPECT_FALSE(GS()->InGameUI->ActiveSelf());
    // Stops the test on an empty list, since back() on it would be undefined.
    ASSERT_FALSE(ctx.Haptics().Pulses().empty());
    EXPECT_EQ(ctx.Haptics().Pulses().back(), HapticType::Success);
    ctx.Press("OnNextLevelButtonPressed");
    EXPECT_EQ(ctx.Runner().Levels()->GetCurLevelIdx(), 1);
    // Starting the second level must not count as clearing it.
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(GS()->GetGameState(), GameState::InGame);
    EXPECT_TRUE(GS()->InGameUI->ActiveSelf());
    EXPECT_FALSE(GS()->LevelCompleteUI->ActiveSelf());
    EXPECT_EQ(EventNames(ctx.Analytics()),
              (std::vector<std::string>{"game_started:Level_0001", "game_finished:Level_0001:won",
                                        "game_started:Level_0002"}));
}

// A retry after a win keeps the level index but not the old progress value: index 0 is replayed
// while the stored count stays at 1.
TEST_F(RoundFlow, LevelCompleteRetryReplaysTheSameLevel) {
    Complete();
    ctx.Press("OnLCRetryButtonPressed");
    EXPECT_EQ(ctx.Runner().Levels()->GetCurLevelIdx(), 0);
    EXPECT_EQ(Stored(), 1);  // the next launch still starts at the following level
    EXPECT_EQ(EventNames(ctx.Analytics()).back(), "game_started:Level_0001");
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDrawing);
}

TEST_F(RoundFlow, HudRetryRebuildsWithoutStateChangeOrEvent) {
    IG()->StartDropping();
    // Dropping runs the game at double speed. The retry has to bring the scale back to 1, or the
    // new drawing phase would run too fast.
    EXPECT_EQ(ctx.GetScene().GetTime().timeScale, 2.0f);
    IG()->ShowSettingsScreen();
    // Kept to compare with the rebuilt container. It is read again only before the next Step,
    // while the destroyed object can still be asked for its state.
    SceneObject* oldContainer = IG()->InGameContainerGO.Get();
    ctx.Press("OnRetryButtonPressed");
    EXPECT_NE(IG()->InGameContainerGO.Get(), oldContainer);
    EXPECT_TRUE(oldContainer->IsDestroyed());
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDrawing);
    EXPECT_EQ(ctx.GetScene().GetTime().timeScale, 1.0f);
    EXPECT_TRUE(IG()->InGameDrawingPanelUI->ActiveSelf());
    EXPECT_FALSE(IG()->GetIsSettingsOpen());
    EXPECT_FALSE(IG()->SettingsPanelGO->ActiveSelf());
    // The one event is the start sent in SetUp; rebuilding from the HUD adds neither a finish nor
    // a new start.
    EXPECT_EQ(ctx.Analytics().size(), 1u);
    ctx.Step();
    EXPECT_EQ(ctx.GetScene().Find("Main/InGame")->Children().size(), 1u);  // the old container is gone
}

TEST_F(RoundFlow, DrawPromptHidesForTheFingerAndTheStrokeAndReturnsWithTheNextRound) {
    SceneObject* prompt = IG()->InGameDrawingPanelUI.Get();
    ASSERT_TRUE(prompt->ActiveSelf());
    Finger finger(ctx);
    finger.Tap(CentreOf(ctx, "Main/Canvas/InGameUI/HintButton"));
    finger.Play();
    EXPECT_TRUE(prompt->ActiveSelf()) << "a tap on a button is no stroke";

    // From the press to the drop it never shows, not even in the frames between the release and
    // the start of the drop.
    finger.Down({-1.5f, 0.5f});
    finger.Play();
    ctx.Simulate(0.2f);
    // No Play follows this release: the loop below steps the frames itself so that it can check
    // the prompt in each of them.
    finger.Up({1.5f, 0.0f});
    int frames = 0;
    // The limit of 30 frames ends the loop if the drop never starts; the state check after it then
    // fails instead of the test hanging.
    for (; frames < 30 && IG()->GetInGameState() == InGameState::InGameDrawing; ++frames) {
        EXPECT_FALSE(prompt->ActiveSelf()) << "frame " << frames;
        ctx.Step();
    }
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDropping);
    EXPECT_FALSE(prompt->ActiveSelf());

    ctx.Press("OnRetryButtonPressed");
    ctx.Step();
    EXPECT_TRUE(prompt->ActiveSelf()) << "shown again in the new round";
    // A finger held through a retry draws nothing in the new round, but the prompt waits for it.
    Finger again(ctx);
    // This finger goes down and is not lifted before the retry, so the new round begins with a
    // touch already in progress.
    again.Down({-1.5f, 0.5f});
    again.Play();
    ctx.Press("OnRetryButtonPressed");
    ctx.Step();
    EXPECT_FALSE(prompt->ActiveSelf()) << "hidden while the finger is down";
    Finger lift(ctx);
    lift.Up({-1.5f, 0.5f});
    lift.Play();
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDrawing);
    EXPECT_TRUE(prompt->ActiveSelf());
}

TEST_F(RoundFlow, ATouchBegunBeforeTheRoundIsBuiltDrawsNothingAndTheNextOneDraws) {
    // Remembered so that the test can prove the rebuild took place while the drag was under way.
    SceneObject* oldContainer = IG()->InGameContainerGO.Get();
    Finger finger(ctx);
    // The retry runs 0.1 s after its click, while the finger that came down right after it
    // is still drawing on the playfield.
    finger.Tap(CentreOf(ctx, "Main/Canvas/InGameUI/RetryButton"));
    // Queued behind the tap before anything is played, so the drag begins before the delayed retry
    // and outlasts it.
    finger.Drag(Line({-1.5f, 0.5f}, {1.5f, 0.0f}, 30));
    finger.Play();
    ASSERT_NE(IG()->InGameContainerGO.Get(), oldContainer) << "the retry did not rebuild the round";
    // Fetched after the rebuild, so the checks look at the draw handler of the new round.
    DrawRod* rod = IG()->CurDrawHandler->GetComponent<DrawRod>();
    EXPECT_FALSE(rod->CurrentRodCreated);
    EXPECT_TRUE(rod->PositionPoints.empty());
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDrawing) << "its release finished a stroke";
    EXPECT_TRUE(IG()->InGameDrawingPanelUI->ActiveSelf()) << "no stroke was drawn: the prompt is back";

    // The ignored touch must not use up the round's stroke; the full stroke below depends on this.
    EXPECT_TRUE(rod->CanDrawRod);

    ctx.DrawStroke(Line({-1.5f, 0.5f}, {1.5f, 0.0f}, 30));
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDropping);
    const auto round = ctx.Report()["rounds"].back();
    EXPECT_TRUE(round["rodRetained"].get<bool>()) << round.dump();
    // The stroke runs 3 units across and 0.5 down, about 3.04 long. A rod that missed a good part
    // of it would fall under 2.5.
    EXPECT_GT(round["rodRestLength"].get<float>(), 2.5f) << "the rod follows the whole stroke";
}

// Two clicks wait at the same time and the first makes the second out of date. The level built,
// the level index and the events must agree afterwards.
TEST_F(RoundFlow, RetryThenNextWithinTheClickDelayBuildsTheLevelOfTheIndex) {
    Complete();
    Finger finger(ctx);
    finger.Tap(CentreOf(ctx, "Main/Canvas/LevelCompleteUI/Content/RetryButton"));
    finger.Tap(CentreOf(ctx, "Main/Canvas/LevelCompleteUI/Content/NextButton"));
    finger.Play();
    EXPECT_EQ(GS()->GetGameState(), GameState::LevelComplete) << "both click actions still wait";
    // 0.2 s is longer than the 0.1 s click delay, so a single frame covers both waiting actions.
    ctx.Runner().Frame(0.2f);  // a slow frame: both fall due in one pass, the retry first
    ctx.Simulate(0.2f);
    // The retry closed the panel, so the next button's pending action never runs.
    AllLevelsManager* levels = ctx.Runner().Levels();
    EXPECT_EQ(levels->GetCurLevelIdx(), 0);
    // Compares the level that was built with the template of the current index, which would differ
    // if the next button had moved only one of the two.
    EXPECT_EQ(IG()->LvlMgr->GameObject().Name(), levels->GetLevelTemplate()->Root().name);
    EXPECT_EQ(EventNames(ctx.Analytics()),
              (std::vector<std::string>{"game_started:Level_0001", "game_finished:Level_0001:won",
                                        "game_started:Level_0001"}));
    Complete();
    // Clearing the first level a second time leaves the count at 1; it does not add one per win.
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(EventNames(ctx.Analytics()).back(), "game_finished:Level_0001:won");
}

TEST_F(RoundFlow, SettingToTheCurrentStateDoesNothing) {
    GS()->LevelCompleteUI->SetActive(true);  // a panel left on: a no-op set must not touch it
    GS()->SetGameState(GameState::InGame);
    EXPECT_EQ(ctx.Analytics().size(), 1u);
    EXPECT_TRUE(GS()->LevelCompleteUI->ActiveSelf());
    SceneObject* container = IG()->InGameContainerGO.Get();
    // Setting the drawing state normally builds a round, so an unchanged container shows that the
    // repeated set was ignored.
    IG()->SetInGameState(InGameState::InGameDrawing);
    EXPECT_EQ(IG()->InGameContainerGO.Get(), container);
}

TEST_F(RoundFlow, LevelCompleteOnlyWhileDroppingAndOnlyOnce) {
    // Called while still drawing, so it has no effect.
    IG()->GotoLevelComplete();
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDrawing);
    IG()->StartDropping();
    IG()->GotoLevelComplete();
    // The second call arrives when the state has already left dropping. It must not queue another
    // ending, which the event count at the end confirms.
    IG()->GotoLevelComplete();
    EXPECT_EQ(IG()->GetInGameState(), InGameState::LevelComplete);
    EXPECT_EQ(ctx.GetScene().GetTime().timeScale, 1.0f);
    // Just short of the wait: the in-game state is already complete, but the game state has not
    // followed yet.
    ctx.Simulate(1.4f);
    EXPECT_EQ(GS()->GetGameState(), GameState::InGame);
    // A retry during the wait rebuilds the round; the pending ending still happens.
    ctx.Press("OnRetryButtonPressed");
    // Brings the total to 1.6 s, so the ending falls between 1.4 s and 1.6 s after the win,
    // counted from the win and not from the retry.
    ctx.Simulate(0.2f);
    EXPECT_EQ(GS()->GetGameState(), GameState::LevelComplete);
    // One start and one finish: neither the repeated call nor the HUD retry adds an event.
    EXPECT_EQ(EventNames(ctx.Analytics()).size(), 2u);
}

// Failing differs from winning: it works straight from the drawing phase and changes the game
// state at once, with no frames simulated in between. The retry handler is the one the completion
// panel uses.
TEST_F(RoundFlow, FailedStateShowsItsPanelAndPulses) {
    IG()->GotoLevelFailed();
    EXPECT_EQ(GS()->GetGameState(), GameState::LevelFailed);
    EXPECT_TRUE(GS()->LevelFailedUI->ActiveSelf());
    EXPECT_EQ(ctx.Haptics().Pulses().back(), HapticType::Failure);
    EXPECT_EQ(EventNames(ctx.Analytics()).back(), "game_finished:Level_0001:lost");
    ctx.Press("OnLCRetryButtonPressed");
    EXPECT_EQ(GS()->GetGameState(), GameState::InGame);
}

TEST_F(RoundFlow, SettingsPanelOpensAndClosesWithoutChangingTheRound) {
    ctx.Press("ShowSettingsScreen");
    EXPECT_TRUE(IG()->SettingsPanelGO->ActiveSelf());
    EXPECT_EQ(ctx.GetScene().GetTime().timeScale, 1.0f);
    ctx.Press("HideSettingsScreen");
    EXPECT_FALSE(IG()->SettingsPanelGO->ActiveSelf());
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDrawing);
}

TEST_F(RoundFlow, HapticsSwitchedOffDropsPulses) {
    // Must be switched off before the win, which otherwise records a success pulse.
    ctx.GetEngine().GetHaptics().SetEnabled(false);
    Complete();
    EXPECT_TRUE(ctx.Haptics().Pulses().empty());
}

}  // namespace
}  // namespace rc::test
