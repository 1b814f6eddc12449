// Whole rounds with the player's switches: what sounds, what pulses, and what the next launch keeps.
#include <gtest/gtest.h>

#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/hints/HintDrawer.h"
#include "game/hints/LevelHinter.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

// Play the current level's solution until the level-complete panel.
bool WinRound(GameTestContext& ctx) {
    GameStateManager* gs = ctx.Runner().GameState();
    // Only waits: the stroke has to come from the context's playSolution option or from
    // DrawSolution. The result is false if the panel has not appeared within 40 simulated seconds.
    return ctx.SimulateUntil([&] { return gs->GetGameState() == GameState::LevelComplete; }, 40.0f);
}

// Draw the level's prepared winning stroke as the player would.
void DrawSolution(GameTestContext& ctx) {
    LevelManager* level = ctx.Runner().InGame()->LvlMgr.Get();
    LevelHinter* hinter = level->GameObject().GetComponentInChildren<LevelHinter>(true);
    std::vector<glm::vec2> points;
    // Empty references among the hint points are skipped, so the stroke joins the remaining ones
    // in order.
    for (const auto& p : hinter->FirstReadyLine()->HintPoints)
        if (p) points.emplace_back(p->GetTransform().Position());
    ctx.DrawStroke(points, 0.03f);
}

// A name that is absent from the report counts as zero, so callers need not check for it first.
int Count(const nlohmann::ordered_json& counts, const char* name) {
    return counts.contains(name) ? counts[name].get<int>() : 0;
}

TEST(SoundAndSettings, AWonRoundPopsConfettiWithHeavyPulsesUntilVibrationIsSwitchedOff) {
    TempDir dir;
    {
        // The inner scope destroys this context before the next one opens the same folder, as
        // closing and relaunching the game would.
        GameTestContext ctx({.userDir = dir.Path(), .playSolution = true});
        ASSERT_TRUE(WinRound(ctx));
        const auto report = ctx.Report();
        EXPECT_GE(Count(report["sounds"], "confetti_pop"), 1);
        EXPECT_GE(Count(report["haptics"], "heavy_impact"), 1);
        EXPECT_EQ(Count(report["haptics"], "success"), 1);
        EXPECT_GE(Count(report["sounds"], "collect"), 1);
        EXPECT_LT(Count(report["sounds"], "collect"), report["rounds"][0]["ballsCollected"].get<int>())
            << "the cool-off thins out a stream of balls into the cup";
        EXPECT_EQ(Count(report["sounds"], "music"), 1);
        EXPECT_EQ(report["settings"],
                  nlohmann::ordered_json({{"music", true}, {"sfx", true}, {"vibrate", true}}));

        ASSERT_TRUE(ctx.Press("ToggleVibrate"));
        // Counted after the switch is pressed, so a pulse from the press itself would not disturb
        // the comparison.
        const size_t pulses = ctx.Haptics().Pulses().size();
        // Must come before the next WinRound: the state is still LevelComplete here, and the wait
        // would end at once without a new round.
        ASSERT_TRUE(ctx.Press("OnLCRetryButtonPressed"));
        DrawSolution(ctx);
        ASSERT_TRUE(WinRound(ctx));
        EXPECT_EQ(ctx.Haptics().Pulses().size(), pulses) << "vibration off: no pulse of any kind";
    }
    // A new context on the same folder, where vibration can only be off because it was stored.
    GameTestContext next({.userDir = dir.Path(), .playSolution = true});
    ASSERT_TRUE(WinRound(next));
    const auto report = next.Report();
    EXPECT_EQ(report["settings"]["vibrate"], false);
    EXPECT_TRUE(next.Haptics().Pulses().empty());
    EXPECT_EQ(report["haptics"], nlohmann::ordered_json::object());
    EXPECT_GE(Count(report["sounds"], "confetti_pop"), 1) << "the sound still plays";
}

TEST(SoundAndSettings, MusicAndSoundTogglesStoreOffAndComeBackOn) {
    GameTestContext ctx;
    ctx.Step();
    PrefStore& prefs = ctx.GetEngine().Prefs();
    for (const char* op : {"ToggleMusic", "ToggleSFX"}) ASSERT_TRUE(ctx.Press(op));
    // The fallback of -1 tells a stored zero from a key that was never written.
    EXPECT_EQ(prefs.GetFloat("music_volume", -1.0f), 0.0f);
    EXPECT_EQ(prefs.GetFloat("sfx_volume", -1.0f), 0.0f);
    EXPECT_EQ(ctx.Report()["settings"],
              nlohmann::ordered_json({{"music", false}, {"sfx", false}, {"vibrate", true}}));
    // The second press must bring back the audible volumes, 0.1 for music and 0.8 for effects, and
    // not leave the stored zero.
    for (const char* op : {"ToggleMusic", "ToggleSFX"}) ASSERT_TRUE(ctx.Press(op));
    EXPECT_FLOAT_EQ(prefs.GetFloat("music_volume", -1.0f), 0.1f);
    EXPECT_FLOAT_EQ(prefs.GetFloat("sfx_volume", -1.0f), 0.8f);
}

TEST(SoundAndSettings, AHeadlessRunSaysOnceThatTheNullAudioPlays) {
    GameTestContext ctx;
    // Runs many frames, so a message repeated on each of them would push the count above one.
    ctx.Simulate(0.5f);
    int lines = 0;
    for (const auto& l : ctx.GetEngine().GetLog().Lines())
        lines += l.text.find("null audio") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace rc::test
