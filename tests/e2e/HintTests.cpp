// The hint in the real game, headless: the HUD button shows the level's solution with the hand
// under the tint, a press on the playfield or on the button again hides it, a new round starts
// without it, and watching it changes nothing in the round played after it.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/hints/HintDrawer.h"
#include "game/hints/LevelHinter.h"
#include "platform/input/ScriptedInput.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

// Each test builds a HintRound, which owns a whole headless game, and reads the hint's state back
// from the LevelHinter of the level now loaded. The tap helpers only queue scripted events, so
// nothing changes until the context is simulated further. The hinter and its line are looked up
// afresh by every helper, because a retry puts another hinter in place of the old one.
constexpr const char* kHintButton = "Canvas/InGameUI/HintButton";

struct HintRound {
    GameTestContext ctx;
    // The first frame builds the round, so it has to run before a helper can reach the level
    // manager or the hinter.
    explicit HintRound(int level) : ctx({.level = level}) { ctx.Step(); }

    LevelHinter* Hinter() {
        return ctx.Runner().InGame()->LvlMgr->GameObject().GetComponentInChildren<LevelHinter>(true);
    }
    HintDrawer* Line() { return Hinter()->FirstReadyLine(); }
    bool TintShown() { return Hinter()->DarknessTint->ActiveInHierarchy(); }
    bool HandShown() { return Hinter()->HandPointer->ActiveInHierarchy(); }
    bool PromptShown() { return ctx.Runner().InGame()->InGameDrawingPanelUI->ActiveSelf(); }
    // Each flag adds 0 or 1, so the result runs from 0 (all hidden) to the number of points.
    int PointsShown() {
        int n = 0;
        for (const auto& p : Line()->HintPoints) n += p->ActiveSelf();
        return n;
    }
    // Measures to the nearest point, not to the segments between points: halfway between two
    // points 0.2 apart, the hand is 0.1 from the line by this measure. A line without points gives
    // the largest float, which fails a closeness check.
    float HandToLine() {
        const glm::vec3 hand = Hinter()->HandPointer->GetTransform().Position();
        float best = std::numeric_limits<float>::max();
        for (const auto& p : Line()->HintPoints)
            best = std::min(best, glm::distance(hand, p->GetTransform().Position()));
        return best;
    }
    // Reads the points whether they are shown or not, so a round that never showed the hint can
    // draw the same stroke.
    std::vector<glm::vec2> Solution() {
        std::vector<glm::vec2> out;
        for (const auto& p : Line()->HintPoints) out.emplace_back(p->GetTransform().Position());
        return out;
    }
    // A press and release on the next frames, at a UI element or a point of the playfield.
    void Tap(ScriptedEvent where) {
        where.t = ctx.GetScene().GetTime().unscaledTime + 1.0 / 60.0;
        where.hasPosition = true;
        // Both events carry the same time, a sixtieth of a second ahead of the clock, so the order
        // of adding matters: the press goes in before its release.
        for (auto kind : {ScriptedEvent::Kind::PointerDown, ScriptedEvent::Kind::PointerUp}) {
            where.kind = kind;
            ctx.Runner().Script()->Add(where);
        }
    }
    void TapHintButton() {
        ScriptedEvent e;
        e.ui = kHintButton;
        Tap(e);
    }
    void TapPlayfield(glm::vec2 world) {
        ScriptedEvent e;
        e.hasWorld = true;
        e.world = glm::vec3(world, 0.0f);
        Tap(e);
    }
};

TEST(Hint, OnEveryLevelTheButtonShowsTheSolutionUnderTheTintAndAPressOnThePlayfieldHidesIt) {
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        HintRound r(level);
        // Fatal, because the helpers below dereference the line.
        ASSERT_NE(r.Line(), nullptr);
        EXPECT_FALSE(r.TintShown());
        EXPECT_EQ(r.PointsShown(), 0) << "the points start hidden";
        EXPECT_TRUE(r.PromptShown());

        r.TapHintButton();
        r.ctx.Simulate(1.5f);
        EXPECT_TRUE(r.Hinter()->m_HintBeingShown);
        EXPECT_FALSE(r.PromptShown()) << "the drawing prompt steps aside for the hint";
        EXPECT_TRUE(r.TintShown());
        EXPECT_TRUE(r.HandShown());
        EXPECT_LT(r.HandToLine(), 0.15f) << "the hand is on the line";
        EXPECT_GT(r.PointsShown(), 3);
        EXPECT_EQ(r.ctx.Runner().InGame()->GetInGameState(), InGameState::InGameDrawing)
            << "the button's press is no stroke";

        r.TapPlayfield({0.0f, -1.0f});
        r.ctx.Simulate(0.1f);
        EXPECT_FALSE(r.TintShown());
        EXPECT_FALSE(r.HandShown());
        // The tint and the hand must go within the first 0.1 s, while the points get this longer
        // wait. The tint is then checked again to show that it stays away.
        r.ctx.Simulate(1.2f);
        EXPECT_EQ(r.PointsShown(), 0);
        EXPECT_FALSE(r.TintShown());
        EXPECT_EQ(r.ctx.Runner().InGame()->GetInGameState(), InGameState::InGameDropping)
            << "the same press reached the game: its tap made a rod too short to keep, and the drop began";
    }
}

TEST(Hint, TheButtonAgainHidesItAndANewRoundStartsWithoutIt) {
    HintRound r(0);
    r.TapHintButton();
    r.ctx.Simulate(0.6f);
    ASSERT_TRUE(r.TintShown());
    r.TapHintButton();
    r.ctx.Simulate(1.0f);
    EXPECT_TRUE(r.Hinter()->StopHint);
    EXPECT_FALSE(r.TintShown());
    EXPECT_FALSE(r.HandShown());
    EXPECT_EQ(r.PointsShown(), 0);
    EXPECT_EQ(r.ctx.Runner().InGame()->GetInGameState(), InGameState::InGameDrawing);
    EXPECT_TRUE(r.PromptShown()) << "no stroke yet: the prompt comes back";

    // The hint is brought up once more so that the retry comes in the middle of it.
    r.TapHintButton();
    r.ctx.Simulate(0.6f);
    ASSERT_TRUE(r.TintShown());
    LevelHinter* before = r.Hinter();
    ASSERT_TRUE(r.ctx.Press("OnRetryButtonPressed"));
    r.ctx.Simulate(1.0f);
    ASSERT_NE(r.Hinter(), before) << "a fresh round";
    EXPECT_TRUE(r.Hinter()->StopHint);
    EXPECT_FALSE(r.TintShown());
    EXPECT_FALSE(r.HandShown());
    EXPECT_EQ(r.PointsShown(), 0);
}

TEST(Hint, ARoundPlayedAfterWatchingItEndsExactlyAsOneWithout) {
    nlohmann::ordered_json rounds[2];
    for (int watched = 0; watched < 2; ++watched) {
        HintRound r(0);
        if (watched) r.TapHintButton();
        // Both runs wait the same three seconds, so their strokes start at the same game time and
        // the tap is the only difference.
        r.ctx.Simulate(3.0f);
        // Without this check the final comparison could pass with the hint never shown.
        ASSERT_EQ(r.TintShown(), watched == 1);
        r.ctx.DrawStroke(r.Solution());
        EXPECT_FALSE(r.TintShown()) << "the stroke's press hid it";
        ASSERT_TRUE(r.ctx.SimulateUntil(
            [&] { return r.ctx.Runner().GameState()->GetGameState() == GameState::LevelComplete; }, 30.0f));
        rounds[watched] = r.ctx.Report()["rounds"][0];
    }
    EXPECT_EQ(rounds[0]["result"], "won");
    EXPECT_EQ(rounds[0], rounds[1]);
}

}  // namespace
}  // namespace rc::test
