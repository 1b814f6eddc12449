/*
 * Drives the game through launches, rounds, wins, losses and retries, and checks the state,
 * panels, stored progress, analytics and haptics each leaves behind. The tests share one pattern:
 * build a GameTestContext, step one frame so the first round starts, then call the managers or
 * press a button by its handler name. Two state machines are involved: the in-game state moves
 * from drawing through dropping to complete, and the outer game state follows a completed round
 * after a delay. Launch and level tests reuse a temporary directory to carry preferences from one
 * run to the next.
 */
#include <gtest/gtest.h>

#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/ui/TextLabel.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

// The won field is optional: a start event has none and stays "event:level", while a finish gets
// ":won" or ":lost" appended.
std::vector<std::string> EventNames(const nlohmann::json& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        std::string s = e["event"].get<std::string>() + ":" + e["level"].get<std::string>();
        if (e.contains("won")) s += e["won"].get<bool>() ? ":won" : ":lost";
        out.push_back(s);
    }
    return out;
}

// The visible width at the origin is 2 * distance * tan(30°) * 9/16, or about 0.6495 * distance.
// Distance 5 shows 3.248, so the camera backs off to 6.466, where about 4.2 is visible. The third
// case also has length 5 and keeps its direction, ending near (0, 3.88, -5.17).
TEST(CameraFit, KeepsOrMovesAlongTheLineThroughTheOrigin) {
    struct Case {
        glm::vec3 in;
        glm::vec3 out;
    } cases[] = {
        {{0, 0, -10}, {0, 0, -10}},      // 6.495 visible: wide enough
        {{0, 0, -5}, {0, 0, -6.466f}},   // 3.248 visible: moved back
        {{0, 3, -4}, glm::normalize(glm::vec3(0, 3, -4)) * 6.466f},
    };
    for (const auto& c : cases) {
        glm::vec3 got = InGameManager::FitCameraPosition(c.in, 60.0f, 9.0f / 16.0f);
        EXPECT_NEAR(glm::distance(got, c.out), 0.0f, 2e-3f) << c.in.z;
    }
}

TEST(CameraFit, MainSceneCameraIsFittedOnCreation) {
    GameTestContext ctx;
    // No Step comes first, so the fit must already have happened while the context was built.
    Camera* cam = Camera::Main(ctx.GetScene());
    ASSERT_NE(cam, nullptr);
    EXPECT_NEAR(cam->GetTransform().Position().z, -10.0f, 1e-4f);
}

TEST(Launch, CounterCountsEveryLaunch) {
    TempDir dir;
    for (int i = 1; i <= 10; ++i) {
        // Each context is one launch and is destroyed before the next opens the same directory, so
        // the count can pass between them only through the store.
        GameTestContext ctx({.userDir = dir.Path()});
        ctx.Step();
        EXPECT_EQ(ctx.Runner().GameState()->LaunchCount, i);
    }
    EXPECT_EQ(PrefStore::Open(dir.Path()).GetInt("pp_launch_count", 0), 10);
}

TEST(Launch, FirstFrameStartsTheFirstRoundOnAFreshStore) {
    GameTestContext ctx;
    EXPECT_TRUE(ctx.Analytics().empty());  // nothing before the first frame
    ctx.Step();
    auto* gs = ctx.Runner().GameState();
    EXPECT_EQ(gs->GetGameState(), GameState::InGame);
    EXPECT_EQ(EventNames(ctx.Analytics()), (std::vector<std::string>{"game_started:Level_0001"}));
    EXPECT_EQ(gs->RGOM->LevelText->Text, "level : 1");
    EXPECT_EQ(ctx.GetEngine().targetFrameRate, 300);
    EXPECT_TRUE(gs->InGameUI->ActiveSelf());
    EXPECT_FALSE(gs->LevelCompleteUI->ActiveSelf());
    EXPECT_EQ(ctx.Runner().InGame()->GetInGameState(), InGameState::InGameDrawing);
}

TEST(Levels, NamesAndHudCaptionFollowTheIndex) {
    struct Case {
        int index;
        const char* name;
        const char* hud;
    } cases[] = {{0, "Level_0001", "level : 1"}, {12, "Level_0013", "level : 13"},
                 {41, "Level_0042", "level : 42"}, {123456, "Level_123457", "level : 123457"}};
    // Captions count from 1, so index 12 is level 13. The name is padded to four digits but not
    // cut: index 123456 keeps all six.
    for (const auto& c : cases) {
        GameTestContext ctx({.level = c.index});
        ctx.Step();
        EXPECT_EQ(ctx.Runner().GameState()->GetLevelString(), c.name);
        EXPECT_EQ(ctx.Report()["hudText"], c.hud);
    }
}

TEST(Levels, StoredIndexLoopsByRemainder) {
    TempDir dir;
    {
        PrefStore p = PrefStore::Open(dir.Path());
        p.SetInt("pp_levels_cleared", 7);
    }
    GameTestContext ctx({.userDir = dir.Path()});
    ctx.Step();
    auto* levels = ctx.Runner().Levels();
    const size_t n = levels->LevelTemplates.size();
    // With a single template every index would give remainder 0 and the wrap would go untested;
    // with none, the remainder below would divide by zero.
    ASSERT_GE(n, 2u);
    EXPECT_EQ(levels->GetLevelTemplate(), levels->LevelTemplates[7 % n]);
    EXPECT_EQ(ctx.Runner().InGame()->LvlMgr->GameObject().Name(), levels->LevelTemplates[7 % n]->Root().name);
    EXPECT_EQ(EventNames(ctx.Analytics()), (std::vector<std::string>{"game_started:Level_0008"}));
}

class RoundFlow : public ::testing::Test {
protected:
    // The first frame starts the round, so each test begins in the drawing state with one
    // game_started event already recorded.
    void SetUp() override { ctx.Step(); }
    GameStateManager* GS() { return ctx.Runner().GameState(); }
    InGameManager* IG() { return ctx.Runner().InGame(); }
    // Reads the preferences back through a separate store; -1 means the key was not found, which
    // no real level index can be confused with.
    int Stored() { return PrefStore::Open(ctx.UserDir()).GetInt("pp_levels_cleared", -1); }
    // Dropping has to start first, since GotoLevelComplete is ignored while drawing. The outer
    // state changes about 1.5 s after that call, so the frames run until it does, giving up after
    // 3 s.
    void Complete() {
        IG()->StartDropping();
        IG()->GotoLevelComplete();
        ctx.SimulateUntil([&] { return GS()->GetGameState() == GameState::LevelComplete; }, 3.0f);
    }
    GameTestContext ctx;
};

TEST_F(RoundFlow, CompletionStoresProgressAndNextAdvances) {
    Complete();
    // Winning stores the next index at once, while the current index stays 0 until the Next button
    // is pressed. Pressing it moves the current index to 1 and leaves the stored one alone, so
    // progress is not counted twice.
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(ctx.Runner().Levels()->GetCurLevelIdx(), 0);
    EXPECT_TRUE(GS()->LevelCompleteUI->ActiveSelf());
    EXPECT_FALSE(GS()->InGameUI->ActiveSelf());
    ASSERT_FALSE(ctx.Haptics().Pulses().empty());
    EXPECT_EQ(ctx.Haptics().Pulses().back(), HapticType::Success);
    ctx.Press("OnNextLevelButtonPressed");
    EXPECT_EQ(ctx.Runner().Levels()->GetCurLevelIdx(), 1);
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(GS()->GetGameState(), GameState::InGame);
    EXPECT_TRUE(GS()->InGameUI->ActiveSelf());
    EXPECT_FALSE(GS()->LevelCompleteUI->ActiveSelf());
    EXPECT_EQ(EventNames(ctx.Analytics()),
              (std::vector<std::string>{"game_started:Level_0001", "game_finished:Level_0001:won",
                                        "game_started:Level_0002"}));
}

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
    // Dropping runs at double speed; the retry below has to bring it back to 1.
    EXPECT_EQ(ctx.GetScene().GetTime().timeScale, 2.0f);
    IG()->ShowSettingsScreen();
    // Kept to compare with the new container and to ask whether it is destroyed, both before the
    // next Step removes it from the hierarchy.
    SceneObject* oldContainer = IG()->InGameContainerGO.Get();
    ctx.Press("OnRetryButtonPressed");
    EXPECT_NE(IG()->InGameContainerGO.Get(), oldContainer);
    EXPECT_TRUE(oldContainer->IsDestroyed());
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDrawing);
    EXPECT_EQ(ctx.GetScene().GetTime().timeScale, 1.0f);
    EXPECT_TRUE(IG()->InGameDrawingPanelUI->ActiveSelf());
    EXPECT_FALSE(IG()->GetIsSettingsOpen());
    EXPECT_FALSE(IG()->SettingsPanelGO->ActiveSelf());
    // Still just the first game_started: the HUD retry stays inside the same game state, unlike
    // the retry on the level-complete panel, which reports a new start.
    EXPECT_EQ(ctx.Analytics().size(), 1u);
    ctx.Step();
    EXPECT_EQ(ctx.GetScene().Find("Main/InGame")->Children().size(), 1u);  // the old container is gone
}

TEST_F(RoundFlow, SettingToTheCurrentStateDoesNothing) {
    GS()->LevelCompleteUI->SetActive(true);  // a panel left on: a no-op set must not touch it
    GS()->SetGameState(GameState::InGame);
    EXPECT_EQ(ctx.Analytics().size(), 1u);
    EXPECT_TRUE(GS()->LevelCompleteUI->ActiveSelf());
    // Entering the drawing state afresh would build a new container, so an unchanged pointer shows
    // the call was ignored.
    SceneObject* container = IG()->InGameContainerGO.Get();
    IG()->SetInGameState(InGameState::InGameDrawing);
    EXPECT_EQ(IG()->InGameContainerGO.Get(), container);
}

TEST_F(RoundFlow, LevelCompleteOnlyWhileDroppingAndOnlyOnce) {
    // Ignored, because the round is still in the drawing state.
    IG()->GotoLevelComplete();
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDrawing);
    IG()->StartDropping();
    IG()->GotoLevelComplete();
    IG()->GotoLevelComplete();
    EXPECT_EQ(IG()->GetInGameState(), InGameState::LevelComplete);
    EXPECT_EQ(ctx.GetScene().GetTime().timeScale, 1.0f);
    // 1.4 s here and 0.2 s below bracket the 1.5 s wait: not over at 1.4 s, over at 1.6 s.
    ctx.Simulate(1.4f);
    EXPECT_EQ(GS()->GetGameState(), GameState::InGame);
    // A retry during the wait rebuilds the round; the pending ending still happens.
    ctx.Press("OnRetryButtonPressed");
    ctx.Simulate(0.2f);
    EXPECT_EQ(GS()->GetGameState(), GameState::LevelComplete);
    // One start and one finish: neither the repeated completion call nor the HUD retry added an
    // event.
    EXPECT_EQ(EventNames(ctx.Analytics()).size(), 2u);
}

TEST_F(RoundFlow, FailedStateShowsItsPanelAndPulses) {
    // Unlike completion, failure is accepted while drawing and changes the outer state within the
    // call, so no frames are run before the checks.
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
    // Opening the settings does not pause the clock.
    EXPECT_EQ(ctx.GetScene().GetTime().timeScale, 1.0f);
    ctx.Press("HideSettingsScreen");
    EXPECT_FALSE(IG()->SettingsPanelGO->ActiveSelf());
    EXPECT_EQ(IG()->GetInGameState(), InGameState::InGameDrawing);
}

TEST_F(RoundFlow, HapticsSwitchedOffDropsPulses) {
    // Switched off before the win, because the success pulse is sent during completion.
    ctx.GetEngine().GetHaptics().SetEnabled(false);
    Complete();
    EXPECT_TRUE(ctx.Haptics().Pulses().empty());
}

}  // namespace
}  // namespace rc::test
