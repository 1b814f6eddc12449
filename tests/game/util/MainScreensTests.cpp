/*
 * Runs the real game and works its screens as a player would, by tapping where a button is laid
 * out. Screens finds objects below the scene's Main object, takes their centres from a fresh UI
 * layout and scripts a press and release there, then simulates long enough for the button to act.
 * The tests cover the bindings, the size of the buttons, the settings panel and the border between
 * UI and gameplay input.
 */
#include <gtest/gtest.h>

#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/util/AnimatedButton.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"
#include "support/GameTestContext.h"
#include "tests/platform/ui/UiTestKit.h"

namespace rc::test {
namespace {

/// The real game with its main scene's screens, driven by taps at the buttons' screen positions.
struct Screens {
    GameTestContext ctx;
    UiSystem& ui = ctx.GetEngine().Ui();
    // One step before any test, so that the screens are up and can be searched and laid out.
    Screens() { ctx.Step(); }
    SceneObject* Find(const std::string& path) { return ctx.GetScene().Find("Main/" + path); }
    // Only objects in the current layout are found, so a panel has to be open before its buttons
    // can be tapped. A miss fails the test and returns a default position instead of stopping it.
    glm::vec2 CentreOf(const std::string& path) {
        for (const UiNode& n : ui.Relayout())
            if (n.object == Find(path)) return n.rect.Center();
        ADD_FAILURE() << path << " is not on screen";
        return {};
    }
    void Tap(const std::string& path) {
        const glm::vec2 p = CentreOf(path);
        // Press and release are both due one frame of 1/60 s from now, the press being added
        // first.
        const double t = ctx.GetScene().GetTime().unscaledTime + 1.0 / 60.0;
        for (auto kind : {ScriptedEvent::Kind::PointerDown, ScriptedEvent::Kind::PointerUp}) {
            ScriptedEvent e;
            e.t = t;
            e.kind = kind;
            e.hasPosition = true;
            e.screen = p;
            ctx.Runner().Script()->Add(e);
        }
        // Of the 0.25 s, about 0.15 s remains after the action for its effects to show.
        ctx.Simulate(0.25f);  // the button waits 0.1 s before it acts
    }
};

TEST(MainScreens, ButtonsAreBoundToTheirOperations) {
    Screens s;
    // The two result screens share one retry operation, while the retry button of the running
    // round has its own.
    struct Case {
        const char* button;
        const char* op;
    } cases[] = {
        {"Canvas/InGameUI/RetryButton", "OnRetryButtonPressed"},
        {"Canvas/InGameUI/SettingsButton", "ShowSettingsScreen"},
        {"Canvas/InGameUI/HintButton", "ToggleHint"},
        {"Canvas/SettingsPanel/Card/CloseButton", "HideSettingsScreen"},
        {"Canvas/LevelCompleteUI/Content/NextButton", "OnNextLevelButtonPressed"},
        {"Canvas/LevelCompleteUI/Content/RetryButton", "OnLCRetryButtonPressed"},
        {"Canvas/LevelFailedUI/Content/RetryButton", "OnLCRetryButtonPressed"},
    };
    for (const Case& c : cases) {
        SceneObject* o = s.Find(c.button);
        ASSERT_NE(o, nullptr) << c.button;
        const AnimatedButton* b = o->GetComponent<AnimatedButton>();
        ASSERT_NE(b, nullptr) << c.button;
        // Asserted because the lines below read the first binding, and a second one would run
        // another operation on the same tap.
        ASSERT_EQ(b->m_onClick.bindings.size(), 1u) << c.button;
        EXPECT_EQ(b->m_onClick.bindings[0].op->name, c.op) << c.button;
        EXPECT_TRUE(b->m_onClick.bindings[0].target) << c.button;
        EXPECT_TRUE(b->ButtonImg) << c.button;
    }
}

TEST(MainScreens, EveryButtonIsAtLeast48DpOnAPhone) {
    Screens s;
    // All four panels are switched on together so that the layout includes the buttons of each.
    for (const char* panel :
         {"Canvas/InGameUI", "Canvas/SettingsPanel", "Canvas/LevelCompleteUI", "Canvas/LevelFailedUI"})
        s.Find(panel)->SetActive(true);
    s.ctx.Simulate(1.0f);  // the panels' pop-in animations settle
    // A 1080-pixel-wide phone is about 411 dp wide: 48 dp is 126 canvas units on the 1080 reference.
    const float minUnits = 48.0f * 1080.0f / 411.0f;
    // The laid-out rectangles are in screen pixels; dividing by this scale turns them into canvas
    // units, whatever the size of the test screen.
    const float scale =
        s.Find("Canvas")->GetComponent<Canvas>()->ComputeScale(s.ctx.GetEngine().ScreenSize());
    int buttons = 0;
    for (const UiNode& n : s.ui.Relayout()) {
        if (!n.object->GetComponent<AnimatedButton>()) continue;
        ++buttons;
        EXPECT_GE(n.rect.width / scale, minUnits) << n.object->HierarchyPath();
        EXPECT_GE(n.rect.height / scale, minUnits) << n.object->HierarchyPath();
    }
    // Without a fixed count the loop would also pass if it found no button at all. A button added
    // to or removed from these panels has to be counted here.
    EXPECT_EQ(buttons, 10);
}

TEST(MainScreens, TappingSettingsOpensThePanelAndCloseShutsItWhileTheRoundKeepsDrawing) {
    Screens s;
    InGameManager* igm = s.ctx.Runner().InGame();
    // The starting phase is pinned down, since the last check would mean little if the round were
    // not drawing to begin with.
    ASSERT_EQ(igm->GetInGameState(), InGameState::InGameDrawing);
    s.Tap("Canvas/InGameUI/SettingsButton");
    EXPECT_TRUE(igm->GetIsSettingsOpen());
    EXPECT_TRUE(s.Find("Canvas/SettingsPanel")->ActiveInHierarchy());
    s.Tap("Canvas/SettingsPanel/Card/CloseButton");
    EXPECT_FALSE(igm->GetIsSettingsOpen());
    EXPECT_FALSE(s.Find("Canvas/SettingsPanel")->ActiveInHierarchy());
    // Taps on buttons are no strokes: the drawing phase goes on.
    s.Tap("Canvas/InGameUI/HintButton");
    EXPECT_EQ(igm->GetInGameState(), InGameState::InGameDrawing);
}

TEST(MainScreens, TheHudRetryTapRebuildsTheRoundAndNeverReachesGameplay) {
    Screens s;
    auto* probe = s.ctx.GetScene().CreateObject("Gameplay")->AddComponent<PointerProbe>();
    // Kept only to compare identity: retry replaces the container, so the old pointer must not be
    // dereferenced after the tap.
    SceneObject* round = s.ctx.Runner().InGame()->InGameContainerGO.Get();
    s.Tap("Canvas/InGameUI/RetryButton");
    EXPECT_NE(s.ctx.Runner().InGame()->InGameContainerGO.Get(), round) << "a fresh round";
    EXPECT_EQ(probe->downs + probe->helds + probe->ups, 0);
    // The drawing panel lets the finger through to the game.
    s.Tap("Canvas/InGameUI/DrawingPanel/Hint");
    // The same kind of tap does arrive here, which proves that the probe works and that the zero
    // above is no accident.
    EXPECT_EQ(probe->downs, 1);
}

}  // namespace
}  // namespace rc::test
