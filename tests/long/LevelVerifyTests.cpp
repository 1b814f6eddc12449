// The level tool's verify and thumbnail commands on the shipped data and on a level that a
// lone tap wins.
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
