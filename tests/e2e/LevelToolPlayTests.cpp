// The level tool's playing commands: trials in child processes and the strokes verify draws.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "support/GameTestContext.h"
#include "tools/leveltool/ChildPool.h"
#include "tools/leveltool/LevelTrial.h"
#include "tools/leveltool/LevelVerify.h"

namespace rc::test {
namespace {

// The tests cover running tasks in child processes, generating candidate strokes, and playing
// whole rounds as trials. The stroke tests need no data, since they fill a LevelLayout by hand and
// check the geometry that comes back. The trial tests play real levels in pairs: the first result
// gives the second its target or its yardstick, and the two share level, seed and strokes, so a
// difference comes from the one thing changed between them.
TEST(LevelToolChildren, ResultsComeBackInTaskOrderAndACrashYieldsNothing) {
    std::vector<std::function<std::string()>> tasks;
    for (int i = 0; i < 7; ++i)
        tasks.push_back([i]() -> std::string {
            // SIGKILL can't be caught, so this child dies before it returns any text. Run in the
            // test's own process, the task would end the whole test program.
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
        // Length and last character together identify the task: task 2 must give 10001 characters
        // ending in '2', so a swapped or truncated result fails.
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
        EXPECT_EQ(strokes.size(), full ? 780u : 84u);
        for (const auto& s : strokes) {
            ASSERT_GE(s.size(), 2u);
            EXPECT_LT(s.front().y, l.spawner.y);
            EXPECT_LT(glm::distance(s.front(), l.spawner), 1.5f);
            // The spacing is 0.1; the extra 0.0001 leaves room for float rounding.
            for (size_t i = 1; i < s.size(); ++i) EXPECT_LE(glm::distance(s[i - 1], s[i]), 0.1001f);
            // The full sweep is held only to its start and spacing, not to where its strokes end.
            if (full) continue;
            // The default sweep aims where a player would: around and above the cup.
            EXPECT_LE(std::abs(s.back().x - l.cup.x), 1.5001f);
            // With the cup at y = -4.3, the strokes must end between -3.9 and -1.6.
            EXPECT_GT(s.back().y, l.cup.y + 0.4f);
            EXPECT_LT(s.back().y, l.cup.y + 2.7f);
        }
    }
}

TEST(LevelToolStrokes, ARopeLevelsSweepDrawsItsSolutionLinesStraightAndMovedTogether) {
    leveltool::LevelLayout l;
    l.ropes = true;
    // The first line bends at its middle point. The checks below compare only the ends with the
    // solution, as the sweep replaces the bend with a straight stroke.
    l.solution = {{{-2.6f, 2.8f, 0.0f}, {-0.5f, 2.2f, 0.0f}, {2.2f, 0.9f, 0.0f}},
                  {{2.7f, -0.3f, 0.0f}, {-1.3f, -2.9f, 0.0f}}};
    const auto trials = leveltool::SweepTrials(l, false);
    EXPECT_EQ(trials.size(), 25u);
    std::vector<glm::vec3> offsets;
    for (const auto& strokes : trials) {
        ASSERT_EQ(strokes.size(), 2u);
        // The offset is measured on the first stroke alone and then required of both, which is
        // what proves that they moved together.
        const glm::vec3 off = strokes[0].front() - l.solution[0].front();
        EXPECT_LE(std::max(std::abs(off.x), std::abs(off.y)), 0.3001f);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_LT(glm::distance(strokes[k].front(), l.solution[k].front() + off), 1e-4f);
            EXPECT_LT(glm::distance(strokes[k].back(), l.solution[k].back() + off), 1e-4f);
            for (size_t i = 1; i < strokes[k].size(); ++i)
                EXPECT_LE(glm::distance(strokes[k][i - 1], strokes[k][i]), 0.1001f);
        }
        // Comparing each offset with all earlier ones covers every pair, 300 for 25 trials, so no
        // trial repeats another.
        for (const auto& o : offsets) EXPECT_GT(glm::distance(o, off), 0.01f);
        offsets.push_back(off);
    }
}

/// A copy of the built assets with one level's target changed.
void CopyAssetsWithTarget(const std::filesystem::path& to, const std::string& level, int target) {
    namespace fs = std::filesystem;
    fs::copy(GameTestContext::BuildAssetDir(), to, fs::copy_options::recursive);
    const fs::path file = to / "levels" / (level + ".json");
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    // The ordered document keeps the keys in file order. The text is read in full before the file
    // is opened for writing, which empties it.
    auto doc = nlohmann::ordered_json::parse(text.str());
    for (auto& c : doc["root"]["components"])
        if (c["type"] == "LevelManager") c["TargetCollectCt"] = target;
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before a trial loads it.
    std::ofstream(file) << doc.dump(2);
}

// Trials take a level by number, so the name is resolved against the data. An unknown name records
// a failure and falls back to 0 instead of reading the front of an empty list.
int LevelIndex(const std::string& dataDir, const std::string& name) {
    std::string err;
    const auto levels = leveltool::ResolveLevels(dataDir, {name}, err);
    EXPECT_EQ(err, "");
    return levels.empty() ? 0 : levels.front();
}

TEST(LevelToolTrial, ARoundWonByItsLastBallIsNotCutShort) {
    // Level_26's solution wakes dormant balls after the spawner is done; with the target raised
    // to what the round collects (seed 6), the win comes with the last ball that could still get
    // in, and it needs a ball woken after the spawner is done.
    leveltool::TrialSpec spec;
    spec.dataDir = GameTestContext::BuildAssetDir().string();
    spec.level = LevelIndex(spec.dataDir, "Level_26");
    spec.play = leveltool::TrialSpec::Play::Solution;
    spec.seed = 6;
    const leveltool::TrialResult shipped = leveltool::PlayTrial(spec);
    ASSERT_TRUE(shipped.won) << shipped.error;

    TempDir data;
    // A target equal to the number collected leaves no ball to spare, so a trial that stopped
    // before the last one would not be won. The level number stays valid because the copy holds
    // the same levels.
    CopyAssetsWithTarget(data.Path(), "Level_26", shipped.collected);
    spec.dataDir = data.Path().string();
    const leveltool::TrialResult tight = leveltool::PlayTrial(spec);
    EXPECT_TRUE(tight.won) << tight.collected << "|" << tight.target;
    EXPECT_FALSE(tight.decidedEarly);
    EXPECT_EQ(tight.Margin(), 0);
}

TEST(LevelToolTrial, ALostRoundEndsOnceNoBallLeftCanFillTheCup) {
    // A straight stroke from the spawner toward the cup, which loses on Level_05.
    leveltool::TrialSpec spec;
    spec.dataDir = GameTestContext::BuildAssetDir().string();
    spec.level = LevelIndex(spec.dataDir, "Level_05");
    std::string err;
    const leveltool::LevelLayout l = leveltool::ReadLayout(spec.dataDir, spec.level, err);
    ASSERT_EQ(err, "");
    spec.strokes = {
        leveltool::StraightStroke(l.spawner + glm::vec3(0, -0.7f, 0), l.cup + glm::vec3(0, 1, 0))};
    // The first trial plays the loss out to its end and serves as the yardstick for the shortened
    // one.
    spec.stopWhenLost = false;
    const leveltool::TrialResult played = leveltool::PlayTrial(spec);
    spec.stopWhenLost = true;
    const leveltool::TrialResult cut = leveltool::PlayTrial(spec);
    ASSERT_TRUE(played.failed) << played.gameSeconds << " " << played.collected << " " << played.error;
    EXPECT_FALSE(played.decidedEarly);
    EXPECT_TRUE(cut.failed);
    EXPECT_TRUE(cut.decidedEarly);
    // A full second of difference can't come from a frame or two of timing.
    EXPECT_LT(cut.gameSeconds, played.gameSeconds - 1.0);
}

}  // namespace
}  // namespace rc::test
