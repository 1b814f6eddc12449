// The rollcup executable, run as a player or CI would: flags, report, saved state, bad data.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/prefs/PrefStore.h"
#include "support/GameTestContext.h"
#include "tools/leveltool/LevelTool.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status;
    std::string out;
};

RunResult RunGame(const std::string& args) {
    const std::string cmd = std::string(ROLLCUP_BINARY_DIR) + "/app/rollcup " + args + " 2>&1";
    RunResult r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

nlohmann::json Report(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

TEST(Runner, FreshFolderStartsLevelOneAndCountsLaunches) {
    TempDir user;
    const std::string base = "--headless --frames 10 --user-dir " + user.Path().string();
    RunResult r = RunGame(base + " --report " + (user.Path() / "r1.json").string());
    ASSERT_EQ(r.status, 0) << r.out;
    auto rep = Report(user.Path() / "r1.json");
    EXPECT_EQ(rep["gameState"], "InGame");
    EXPECT_EQ(rep["hudText"], "level : 1");
    EXPECT_EQ(rep["frames"], 10);
    ASSERT_EQ(rep["analytics"].size(), 1u);
    EXPECT_EQ(rep["analytics"][0]["event"], "game_started");
    EXPECT_EQ(rep["analytics"][0]["level"], "Level_0001");
    EXPECT_EQ(PrefStore::Open(user.Path()).GetInt("pp_launch_count", 0), 1);
    ASSERT_EQ(RunGame(base).status, 0);
    EXPECT_EQ(PrefStore::Open(user.Path()).GetInt("pp_launch_count", 0), 2);
}

TEST(Runner, NextLevelIsStoredForTheNextRun) {
    TempDir user;
    {
        std::ofstream(user.Path() / "in.json") << R"({"events": [{"t": 0.05, "invoke": "OnNextLevelButtonPressed"}]})";
    }
    const std::string base = "--headless --frames 10 --user-dir " + user.Path().string();
    ASSERT_EQ(RunGame(base + " --input " + (user.Path() / "in.json").string()).status, 0);
    EXPECT_EQ(PrefStore::Open(user.Path()).GetInt("pp_levels_cleared", 0), 1);
    RunResult r = RunGame(base + " --report " + (user.Path() / "r.json").string());
    ASSERT_EQ(r.status, 0) << r.out;
    auto rep = Report(user.Path() / "r.json");
    EXPECT_EQ(rep["hudText"], "level : 2");
    EXPECT_EQ(rep["analytics"][0]["level"], "Level_0002");
}

TEST(Runner, LevelFlagDoesNotStore) {
    TempDir user;
    RunResult r = RunGame("--headless --frames 2 --level 4 --user-dir " + user.Path().string() + " --report " +
                      (user.Path() / "r.json").string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Report(user.Path() / "r.json")["hudText"], "level : 5");
    EXPECT_FALSE(PrefStore::Open(user.Path()).HasKey("pp_levels_cleared"));
}

TEST(Runner, CorruptPrefsDoNotStopTheGame) {
    TempDir user;
    { std::ofstream(user.Path() / "prefs.json") << "{\"version\": 1, \"ints\": {\"pp_launch_count\": \"x\"}"; }
    RunResult r = RunGame("--headless --frames 3 --user-dir " + user.Path().string() + " --report " +
                      (user.Path() / "r.json").string());
    ASSERT_EQ(r.status, 0) << r.out;
    auto rep = Report(user.Path() / "r.json");
    EXPECT_EQ(rep["gameState"], "InGame");
    bool logged = false;
    for (const auto& l : rep["log"]) logged |= l["text"].get<std::string>().find("prefs.json") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(PrefStore::Open(user.Path()).GetInt("pp_launch_count", 0), 1);
}

TEST(Runner, BadFlagsAndBadDataExitWithStatusTwo) {
    TempDir user;
    struct Case {
        std::string args;
        std::string expect;
    } cases[] = {
        {"--bogus", "see rollcup --help"},
        {"--frames minus", "--frames"},
        {"--size 12", "--size"},
        {"--headless --frames 1 --user-dir " + user.Path().string() + " --input " + (user.Path() / "none.json").string(),
         "none.json"},
    };
    for (const auto& c : cases) {
        RunResult r = RunGame(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
    }
    // A broken level file in a copy of the data: named with its pointer, no crash.
    TempDir data;
    fs::copy(GameTestContext::BuildAssetDir(), data.Path(), fs::copy_options::recursive);
    { std::ofstream(data.Path() / "levels/Level_02.json") << R"({"root": {"name": "L", "components": [{"type": "LevelManager", "TargetCollectCt": "many"}]}})"; }
    RunResult r = RunGame("--headless --frames 1 --data " + data.Path().string() + " --user-dir " + user.Path().string());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("Level_02.json"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/root/components/0/TargetCollectCt"), std::string::npos) << r.out;
}

nlohmann::ordered_json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::ordered_json::parse(in);
}

// Write JSON with the number 12345678 in it spelled as `literal`.
void WriteWithLiteral(const fs::path& file, const nlohmann::ordered_json& doc, const std::string& literal) {
    std::string text = doc.dump(1);
    text.replace(text.find("12345678"), 8, literal);
    std::ofstream(file) << text;
}

TEST(Runner, BrokenDataExitsWithStatusTwoInTheGameAndInValidate) {
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> corrupt;
        std::vector<std::string> expect;  // pieces of the one error line
        bool validateSeesIt = true;
    };
    auto level2 = [](const fs::path& d) { return d / "levels/Level_02.json"; };
    const std::vector<Case> cases = {
        {"a number beyond a double in a level",
         [&](const fs::path& d) {
             auto doc = ReadJson(level2(d));
             doc["root"]["components"][0]["TargetCollectCt"] = 12345678;
             WriteWithLiteral(level2(d), doc, "1e400");
         },
         {"Level_02.json: /root/components/0/TargetCollectCt: number out of range", "Main.json"}},
        {"a duplicate key",
         [&](const fs::path& d) {
             std::string text = ReadJson(level2(d)).dump(1);
             text.insert(text.find("\"root\": {") + 9, R"("name": "Again",)");
             std::ofstream(level2(d)) << text;
         },
         {"Level_02.json: /root/name: duplicate key \"name\""}},
        {"objects nested 50,000 deep",
         [](const fs::path& d) {
             std::string open, close;
             for (int i = 0; i < 50000; ++i) open += R"({"name": "n", "children": [)", close += "]}";
             std::ofstream(d / "templates/Marker.json") << R"({"root": )" + open + "]}" + close.substr(2) + "}";
         },
         {"Marker.json: /root/children/0/children/0", "nested deeper than"}},
        {"an obstacle scaled a billion times",
         [&](const fs::path& d) {
             auto doc = ReadJson(level2(d));
             for (auto& c : doc["root"]["children"])
                 if (c.value("template", "") == "templates/Obstacle") {
                     c["scale"] = 1e9;
                     break;
                 }
             std::ofstream(level2(d)) << doc.dump(1);
         },
         {"Level_02.json: /root/children/", "/scale: value 1e+09 is outside -1000..1000"}},
        {"an empty level list",
         [](const fs::path& d) {
             std::string text = ReadJson(d / "scenes/Main.json").dump(1);
             const size_t at = text.find("\"LevelTemplates\": [");
             text.erase(at + 19, text.find(']', at) - at - 19);
             std::ofstream(d / "scenes/Main.json") << text;
         },
         {"Main.json: /root/", "/LevelTemplates: the level list is empty"}},
        {"no level list at all",
         [](const fs::path& d) {
             auto doc = ReadJson(d / "scenes/Main.json");
             std::function<void(nlohmann::ordered_json&)> drop = [&](nlohmann::ordered_json& j) {
                 if (j.is_object()) j.erase("LevelTemplates");
                 if (j.is_structured())
                     for (auto& v : j) drop(v);
             };
             drop(doc);
             std::ofstream(d / "scenes/Main.json") << doc.dump(1);
         },
         {"Main.json: /root/", "needs \"LevelTemplates\""}},
        {"a level without a LevelManager",
         [&](const fs::path& d) {
             auto doc = ReadJson(level2(d));
             auto& comps = doc["root"]["components"];
             for (size_t i = 0; i < comps.size(); ++i)
                 if (comps[i]["type"] == "LevelManager") comps.erase(i);
             std::ofstream(level2(d)) << doc.dump(1);
         },
         {"Level_02.json: /root: a level's root needs a LevelManager component", "Main.json: /root/",
          "/LevelTemplates/1"}},
        {"a number beyond a double in the input script",
         [](const fs::path& d) {
             WriteWithLiteral(d / "input.json", {{"events", {{{"t", 0.5}, {"pointer", "down"}, {"screen", {12345678, 1}}}}}},
                              "1e400");
         },
         {"input.json: /events/0/screen/0: number out of range"},
         false},
    };
    for (const Case& c : cases) {
        TempDir user, data;
        fs::copy(GameTestContext::BuildAssetDir(), data.Path(), fs::copy_options::recursive);
        c.corrupt(data.Path());
        const bool script = fs::exists(data.Path() / "input.json");
        RunResult r = RunGame("--headless --frames 1 --data " + data.Path().string() + " --user-dir " +
                              user.Path().string() + (script ? " --input " + (data.Path() / "input.json").string() : ""));
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
        for (const auto& piece : c.expect) EXPECT_NE(r.out.find(piece), std::string::npos) << c.what << "\n" << r.out;
        if (!c.validateSeesIt) continue;
        const auto errors = leveltool::ValidateAll(data.Path());
        EXPECT_EQ(errors.size(), 1u) << c.what << "\n" << (errors.empty() ? "" : errors[0] + "\n" + errors.back());
        if (errors.empty()) continue;
        for (const auto& piece : c.expect) EXPECT_NE(errors[0].find(piece), std::string::npos) << c.what << "\n" << errors[0];
    }
}

TEST(Runner, HelpListsEveryFlag) {
    RunResult r = RunGame("--help");
    ASSERT_EQ(r.status, 0);
    for (const char* flag : {"--headless", "--dt", "--seed", "--frames", "--seconds", "--report", "--level", "--input",
                             "--user-dir", "--data", "--size", "--fullscreen", "--windowed", "--verbose", "--version"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

}  // namespace
}  // namespace rc::test
