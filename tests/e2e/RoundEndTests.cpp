// How rounds end, headless on level 1: a round that can no longer be won fails and offers a
// retry that starts a fresh round; a won round never fails.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "game/hints/HintDrawer.h"
#include "game/hints/LevelHinter.h"
#include "platform/core/Log.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/UiLayout.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

// Points along a polyline, about a tenth of a unit apart, as a finger passes them.
std::vector<glm::vec2> Dense(const std::vector<glm::vec2>& corners) {
    std::vector<glm::vec2> out{corners.front()};
    for (size_t i = 1; i < corners.size(); ++i) {
        const int n = std::max(1, static_cast<int>(glm::distance(corners[i - 1], corners[i]) / 0.08f));
        for (int k = 1; k <= n; ++k)
            out.push_back(glm::mix(corners[i - 1], corners[i], static_cast<float>(k) / n));
    }
    return out;
}

// The current level's own solution, as the points of its first ready hint line.
std::vector<glm::vec2> Solution(GameTestContext& ctx) {
    LevelHinter* hinter =
        ctx.Runner().InGame()->LvlMgr->GameObject().GetComponentInChildren<LevelHinter>(true);
    std::vector<glm::vec2> out;
    for (const auto& p : hinter->FirstReadyLine()->HintPoints) out.emplace_back(p->GetTransform().Position());
    return out;
}

int LogLinesWith(const Log& log, const std::string& text) {
    int n = 0;
    for (const auto& l : log.Lines())
        if (l.text.find(text) != std::string::npos) ++n;
    return n;
}

struct Watch {
    GameTestContext& ctx;
    InGameManager* Round() { return ctx.Runner().InGame(); }
    GameState State() { return ctx.Runner().GameState()->GetGameState(); }
    double Now() { return ctx.GetScene().GetTime().time; }
    GameStateManager* Panels() { return ctx.Runner().GameState(); }
};

struct LosingStroke {
    const char* name;
    std::vector<glm::vec2> corners;
    bool ballsRestOnTheRod;  // some balls are still in play, at rest on the rod, when it fails
    double failsBy = 12.0;   // game seconds from the drop
};

TEST(LostRound, FailsSoonAfterPlayStopsAndOffersTheFailedPanel) {
    const LosingStroke strokes[] = {
        {"a tap: no rod", {{0.7f, -1.2f}}, false},
        {"a line that throws every ball into the left kill wall", {{-1.0f, 1.0f}, {-2.6f, 1.0f}}, false},
        // Balls keep rolling off the crook for a while before the last ones come to rest on it.
        {"a crook that holds balls on the rod", {{-2.6f, 2.0f}, {-1.7f, 0.2f}, {-1.2f, 0.6f}}, true, 12.5},
        // The steering keeps pushing the balls round the cup's floor, so they never come to rest.
        {"a U that keeps the balls churning",
         {{-2.6f, 3.0f}, {-2.6f, 0.0f}, {-0.6f, 0.0f}, {-0.6f, 1.5f}},
         false,
         14.0},
    };
    for (const LosingStroke& s : strokes) {
        SCOPED_TRACE(s.name);
        GameTestContext ctx({.level = 0});
        Watch w{ctx};
        ctx.Step();
        ctx.DrawStroke(Dense(s.corners));
        ASSERT_TRUE(ctx.SimulateUntil(
            [&] { return w.Round()->GetInGameState() == InGameState::InGameDropping; }, 2.0f));
        const double dropAt = w.Now();
        // The last frame that saw a ball in play faster than a stuck one.
        double lastMoving = dropAt;
        const auto watchBalls = [&] {
            for (const auto& b : ctx.Runner().GameState()->RGOM->AllBallsMgr->AllBallMgrs)
                if (b && glm::length(b->GetBallVelocity()) > LevelManager::StuckSpeed) lastMoving = w.Now();
        };
        ASSERT_TRUE(ctx.SimulateUntil(
            [&] {
                watchBalls();
                return w.State() != GameState::InGame;
            },
            20.0f));
        const double failedAfter = w.Now() - dropAt;

        EXPECT_EQ(w.State(), GameState::LevelFailed);
        EXPECT_EQ(w.Round()->GetInGameState(), InGameState::LevelFailed);
        // 30 balls take 3 s to come out; then 3 s of quiet; balls fall to the kill floor or
        // settle within a few seconds more.
        EXPECT_GE(failedAfter, 6.0);
        EXPECT_LT(failedAfter, s.failsBy);
        // Once play stops it fails within the quiet time (a frame's slack), if not sooner.
        EXPECT_LE(w.Now() - lastMoving, LevelManager::StuckDuration + 0.05);
        EXPECT_EQ(ctx.GetScene().GetTime().timeScale, 1.0f);

        RefGOManager* hub = ctx.Runner().GameState()->RGOM.Get();
        const auto& balls = hub->AllBallsMgr->AllBallMgrs;
        if (s.ballsRestOnTheRod) {
            EXPECT_FALSE(balls.empty()) << "the stroke no longer holds balls";
            for (const auto& b : balls)
                EXPECT_LE(glm::length(b->GetBallVelocity()), LevelManager::StuckSpeed);
        }

        auto round = ctx.Report()["rounds"].back();
        EXPECT_EQ(round["result"], "failed") << round.dump();
        const std::string line = "Level failed: Level_0001 (" + round["cupText"].get<std::string>() + ")";
        EXPECT_EQ(LogLinesWith(ctx.GetLog(), line), 1) << line;
        const nlohmann::json events = ctx.Analytics();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back()["event"], "game_finished") << events.dump();
        EXPECT_EQ(ctx.Haptics().Count(HapticType::Failure), 1);

        EXPECT_TRUE(w.Panels()->LevelFailedUI->ActiveInHierarchy());
        EXPECT_FALSE(w.Panels()->InGameUI->ActiveInHierarchy());

        // It stays failed: no second ending.
        ctx.Simulate(5.0f);
        EXPECT_EQ(w.State(), GameState::LevelFailed);
        EXPECT_EQ(LogLinesWith(ctx.GetLog(), "Level failed"), 1);
    }
}

TEST(LostRound, RetryOnTheFailedPanelStartsAFreshRoundThatCanBeWon) {
    GameTestContext ctx({.level = 0});
    Watch w{ctx};
    ctx.Step();
    ctx.DrawStroke({{0.7f, -1.2f}});
    ASSERT_TRUE(ctx.SimulateUntil([&] { return w.State() == GameState::LevelFailed; }, 20.0f));

    // Click the panel's retry button where it is drawn.
    const auto nodes = UiLayout::Build(ctx.GetScene(), ctx.GetEngine().ScreenSize());
    SceneObject* button = w.Panels()->LevelFailedUI->FindPath("Content/RetryButton");
    ASSERT_TRUE(button);
    glm::vec2 at(-1.0f);
    for (const UiNode& n : nodes)
        if (n.object == button) at = n.rect.Center();
    ASSERT_GE(at.x, 0.0f) << "the retry button is not laid out";
    const double t = ctx.GetScene().GetTime().unscaledTime;
    for (auto [kind, dt] :
         {std::pair{ScriptedEvent::Kind::PointerDown, 0.05}, {ScriptedEvent::Kind::PointerUp, 0.1}}) {
        ScriptedEvent e;
        e.kind = kind;
        e.t = t + dt;
        e.hasPosition = true;
        e.screen = at;
        ctx.Runner().Script()->Add(e);
    }
    ASSERT_TRUE(ctx.SimulateUntil([&] { return w.State() == GameState::InGame; }, 2.0f));
    ctx.Simulate(0.2f);
    EXPECT_EQ(w.Round()->GetInGameState(), InGameState::InGameDrawing);
    EXPECT_FALSE(w.Panels()->LevelFailedUI->ActiveInHierarchy());
    EXPECT_TRUE(w.Panels()->InGameUI->ActiveInHierarchy());
    EXPECT_EQ(ctx.Report()["rounds"].size(), 2u);

    ctx.DrawStroke(Solution(ctx));
    ASSERT_TRUE(ctx.SimulateUntil([&] { return w.State() == GameState::LevelComplete; }, 20.0f));
    auto rounds = ctx.Report()["rounds"];
    EXPECT_EQ(rounds[0]["result"], "failed");
    EXPECT_EQ(rounds[1]["result"], "won");
}

TEST(LostRound, RetryDuringTheDropStartsARoundThatWaitsForItsStroke) {
    GameTestContext ctx({.level = 0});
    Watch w{ctx};
    ctx.Step();
    ctx.DrawStroke({{0.7f, -1.2f}});
    ctx.Simulate(2.0f);  // balls are dropping
    ASSERT_EQ(w.Round()->GetInGameState(), InGameState::InGameDropping);
    ASSERT_TRUE(ctx.Press("OnRetryButtonPressed"));
    ctx.Simulate(15.0f);  // far past the time a dropped round takes to fail
    EXPECT_EQ(w.State(), GameState::InGame);
    EXPECT_EQ(w.Round()->GetInGameState(), InGameState::InGameDrawing);
    EXPECT_EQ(LogLinesWith(ctx.GetLog(), "Level failed"), 0);
}

class WonLevel : public ::testing::TestWithParam<int> {};

TEST_P(WonLevel, NeverFails) {
    GameTestContext ctx({.level = GetParam(), .playSolution = true});
    Watch w{ctx};
    ASSERT_TRUE(ctx.SimulateUntil([&] { return w.State() == GameState::LevelComplete; }, 40.0f));
    ctx.Simulate(20.0f);  // the balls left over come to rest meanwhile
    EXPECT_EQ(w.State(), GameState::LevelComplete);
    EXPECT_EQ(LogLinesWith(ctx.GetLog(), "Level failed"), 0);
    EXPECT_EQ(ctx.Haptics().Count(HapticType::Failure), 0);
    EXPECT_EQ(ctx.Report()["rounds"].back()["result"], "won");
}

INSTANTIATE_TEST_SUITE_P(Shipped, WonLevel, ::testing::Range(0, 5));

}  // namespace
}  // namespace rc::test
