// The level tool's playing commands: trials in child processes and the strokes verify draws.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <glm/geometric.hpp>

#include "tools/leveltool/ChildPool.h"
#include "tools/leveltool/LevelVerify.h"

namespace rc::test {
namespace {

TEST(LevelToolChildren, ResultsComeBackInTaskOrderAndACrashYieldsNothing) {
    std::vector<std::function<std::string()>> tasks;
    for (int i = 0; i < 7; ++i)
        tasks.push_back([i]() -> std::string {
            if (i == 3) std::raise(SIGKILL);
            return std::string(static_cast<size_t>(5000 * i), 'x') +
                   std::to_string(i);  // longer than a pipe read
        });
    const auto out = leveltool::RunInChildren(tasks, 3);
    ASSERT_EQ(out.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        if (i == 3) {
            EXPECT_EQ(out[3], "");
            continue;
        }
        EXPECT_EQ(out[static_cast<size_t>(i)].size(), static_cast<size_t>(5000 * i) + 1) << i;
        EXPECT_EQ(out[static_cast<size_t>(i)].back(), static_cast<char>('0' + i));
    }
}

TEST(LevelToolStrokes, SweepsStartUnderTheSpawnerAndKeepTheCaptureSpacing) {
    leveltool::LevelLayout l;
    l.spawner = {-1.7f, 3.9f, 0.0f};
    l.cup = {1.6f, -4.3f, 0.0f};
    for (bool full : {false, true}) {
        const auto strokes = leveltool::StraightStrokes(l, full);
        EXPECT_EQ(strokes.size(), full ? 780u : 24u);
        for (const auto& s : strokes) {
            ASSERT_GE(s.size(), 2u);
            EXPECT_LT(s.front().y, l.spawner.y);
            EXPECT_LT(glm::distance(s.front(), l.spawner), 1.5f);
            for (size_t i = 1; i < s.size(); ++i) EXPECT_LE(glm::distance(s[i - 1], s[i]), 0.1001f);
        }
    }
}

}  // namespace
}  // namespace rc::test
