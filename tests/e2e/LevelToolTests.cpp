// The level tool on a copy of the data: validation and the attachable set-up rewrite.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/GameTestContext.h"
#include "tools/leveltool/LevelTool.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

TEST(LevelTool, ShippedDataIsValid) {
    EXPECT_TRUE(leveltool::ValidateAll(GameTestContext::BuildAssetDir()).empty());
}

TEST(LevelTool, SetUpAttachableStoresItsResultsInTheFile) {
    TempDir data;
    fs::copy(GameTestContext::BuildAssetDir(), data.Path(), fs::copy_options::recursive);
    {
        std::ofstream(data.Path() / "levels/Peg.json") << R"({"root": {"name": "Peg", "children": [
            {"name": "Box", "components": [{"type": "BoxCollider"}, {"type": "RopeAttachable", "Mass": 3}]}]}})";
    }
    ASSERT_EQ(leveltool::RunSetup(data.Path(), "levels/Peg", {"SetUpAttachable"}), "");
    std::ifstream in(data.Path() / "levels/Peg.json");
    nlohmann::json doc = nlohmann::json::parse(in);
    const auto& comps = doc["root"]["children"][0]["components"];
    std::vector<std::string> types;
    for (const auto& c : comps) types.push_back(c["type"]);
    EXPECT_NE(std::find(types.begin(), types.end(), "Rigidbody"), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), "RopeCollider"), types.end());
    const auto& att = comps[1];
    EXPECT_EQ(att["isSetUp"], true);
    EXPECT_EQ(att["rb"], "Box");
    EXPECT_EQ(att["Mass"], 3);
    // The rewritten file loads again, and a second set-up changes nothing.
    EXPECT_TRUE(leveltool::ValidateAll(data.Path()).empty());
    ASSERT_EQ(leveltool::RunSetup(data.Path(), "levels/Peg", {"SetUpAttachable"}), "");
    std::ifstream in2(data.Path() / "levels/Peg.json");
    EXPECT_EQ(nlohmann::json::parse(in2), doc);
}

}  // namespace
}  // namespace rc::test
