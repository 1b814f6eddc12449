/*
 * Boots the game on a store holding level index 7 and checks that the template is picked by
 * remainder while the reported level keeps counting.
 */
#include <gtest/gtest.h>

#include "FlowTestKit.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "platform/prefs/PrefStore.h"
#include "platform/scene/Template.h"

namespace rc::test {
namespace {

TEST(Levels, StoredIndexLoopsByRemainder) {
    TempDir dir;
    {
        PrefStore p = PrefStore::Open(QuietLog(), dir.Path());
        p.SetInt("pp_levels_cleared", 7);
    }
    GameTestContext ctx({.userDir = dir.Path()});
    ctx.Step();
    auto* levels = ctx.Runner().Levels();
    const size_t n = levels->LevelTemplates.size();
    ASSERT_GE(n, 2u);
    EXPECT_EQ(levels->GetLevelTemplate(), levels->LevelTemplates[7 % n]);
    EXPECT_EQ(ctx.Runner().InGame()->LvlMgr->GameObject().Name(), levels->LevelTemplates[7 % n]->Root().name);
    // Just the template wraps: with 5 templates index 7 would build template 2, yet the event
    // still says 7 + 1.
    EXPECT_EQ(EventNames(ctx.Analytics()), (std::vector<std::string>{"game_started:Level_0008"}));
}

}  // namespace
}  // namespace rc::test
