/*
 * Takes one solved round to its drop and changes the time scale by button, by debug key and by
 * direct call. The scale runs 2, 0.25, 1, 0.25 and, after a retry, 1 again. The steps depend on
 * their order, as each starts from the speed the last one left.
 */
#include <gtest/gtest.h>

#include "game/flow/InGameManager.h"
#include "game/util/SlowmoToggler.h"
#include "platform/input/DebugKeys.h"
#include "platform/input/ScriptedInput.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

TEST(SlowmoToggler, SlowsTheDropToAQuarterUntilTheRoundStateChanges) {
    GameTestContext ctx({.level = 0, .playSolution = true});
    Time& time = ctx.GetScene().GetTime();
    ASSERT_TRUE(ctx.SimulateUntil(
        [&] { return ctx.Runner().InGame()->GetInGameState() == InGameState::InGameDropping; }, 10.0f));
    ASSERT_FLOAT_EQ(time.timeScale, 2.0f);

    ASSERT_TRUE(ctx.Press("Slowmo"));
    EXPECT_FLOAT_EQ(time.timeScale, 0.25f);
    const double before = time.time;
    ctx.Simulate(1.0f);
    EXPECT_NEAR(time.time - before, 0.25, 0.01) << "a quarter of a second of game time per second";

    // The debugging key flips it back to normal speed (not to the drop's double speed).
    ScriptedEvent key;
    // Set in unscaled time just ahead of now, so the key falls within the 0.1 seconds simulated
    // next even though game time is slowed.
    key.t = time.unscaledTime + 0.01;
    key.kind = ScriptedEvent::Kind::Key;
    key.key = DebugKeyFor(DebugAction::SlowMotion);
    ctx.Runner().Script()->Add(key);
    ctx.Simulate(0.1f);
    EXPECT_FLOAT_EQ(time.timeScale, 1.0f);

    ctx.GetScene().FindObjectOfType<SlowmoToggler>()->Slowmo(true);
    EXPECT_FLOAT_EQ(time.timeScale, 0.25f);
    ASSERT_TRUE(ctx.Press("OnRetryButtonPressed"));
    ctx.Simulate(0.1f);
    EXPECT_EQ(ctx.Runner().InGame()->GetInGameState(), InGameState::InGameDrawing);
    EXPECT_FLOAT_EQ(time.timeScale, 1.0f) << "the new round sets its own speed";
}

}  // namespace
}  // namespace rc::test
