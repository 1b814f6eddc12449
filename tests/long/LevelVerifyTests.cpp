// The level tool's verify and thumbnail commands on the shipped data and on a level that a
// lone tap wins; the default verify over the whole level list, as CI runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/render/Image.h"
#include "support/GameTestContext.h"
#include "tools/leveltool/ContactSheet.h"
#include "tools/leveltool/LevelVerify.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

TEST(LevelVerify, TheFirstLevelsSolutionWinsEveryTrialAndATapDoesNot) {
    leveltool::VerifyOptions o;
    o.dataDir = GameTestContext::BuildAssetDir().string();
    o.levels = {"Level_01"};
    std::string err;
    const auto v = leveltool::VerifyLevels(o, err);
    ASSERT_EQ(err, "");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].solutionTrials, 40);
    EXPECT_EQ(v[0].solutionWins, 40);
    EXPECT_GE(v[0].nominalMargin, 3);
    EXPECT_FALSE(v[0].tapWon);
    EXPECT_EQ(v[0].straightTrials, 84);
    EXPECT_TRUE(v[0].failures.empty()) << v[0].failures.front();
}

/// Mean difficulty of verdicts [from, to).
double MeanDifficulty(const std::vector<leveltool::LevelVerdict>& v, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += v[i].Difficulty();
    return sum / static_cast<double>(to - from);
}

TEST(LevelVerify, EveryLevelInTheListPassesAndTheDifficultyRisesAlongIt) {
    leveltool::VerifyOptions o;  // the default checks and sweep, one trial process per core
    o.dataDir = GameTestContext::BuildAssetDir().string();
    std::string err;
    const auto verdicts = leveltool::VerifyLevels(o, err);
    ASSERT_EQ(err, "");
    ASSERT_GE(verdicts.size(), 30u);
    for (const auto& v : verdicts)
        for (const auto& f : v.failures) ADD_FAILURE() << v.layout.name << ": " << f;

    // Overall, not level by level: each third of the list is harder on average than the one
    // before it (the sweep's estimate has gentle dips by design).
    const size_t n = verdicts.size(), third = n / 3;
    const double first = MeanDifficulty(verdicts, 0, third);
    const double middle = MeanDifficulty(verdicts, third, n - third);
    const double last = MeanDifficulty(verdicts, n - third, n);
    std::string curve;
    for (const auto& v : verdicts)
        curve += v.layout.name + " " + std::to_string(v.Difficulty()).substr(0, 4) + "\n";
    EXPECT_LT(first, middle) << curve;
    EXPECT_LT(middle, last) << curve;
}

TEST(LevelVerify, ALevelWonByATapFailsAndSaysSo) {
    TempDir data;
    fs::copy(GameTestContext::BuildAssetDir(), data.Path(), fs::copy_options::recursive);
    const fs::path file = data.Path() / "levels/Level_01.json";
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    auto doc = nlohmann::ordered_json::parse(text.str());
    // The cup straight under the spawner with a low target: the balls fall in by themselves.
    for (auto& child : doc["root"]["children"])
        if (child["name"] == "Cup") child["position"] = {-1.7, -4.3, 0};
    for (auto& c : doc["root"]["components"])
        if (c["type"] == "LevelManager") c["TargetCollectCt"] = 3;
    std::ofstream(file) << doc.dump(2);

    leveltool::VerifyOptions o;
    o.dataDir = data.Path().string();
    o.levels = {"0"};
    std::string err;
    const auto v = leveltool::VerifyLevels(o, err);
    ASSERT_EQ(err, "");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(v[0].tapWon);
    bool said = false;
    for (const auto& f : v[0].failures) said |= f == "a lone tap wins";
    EXPECT_TRUE(said);
    EXPECT_EQ(leveltool::PrintVerdicts(v, stdout), 1);
}

TEST(LevelVerify, ThumbnailIsTheLevelsFirstFrame) {
    TempDir out;
    const std::string png = (out.Path() / "t.png").string();
    ASSERT_EQ(leveltool::WriteThumbnail(GameTestContext::BuildAssetDir().string(), 0, png), "");
    const Image img = Image::LoadFile(png);
    EXPECT_EQ(img.Width(), 540);
    EXPECT_EQ(img.Height(), 960);
}

}  // namespace
}  // namespace rc::test
