// The rollcup executable, run as a player or CI would: flags, report, saved state, bad data.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/prefs/PrefStore.h"
#include "support/GameTestContext.h"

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

TEST(Runner, ReportedSceneObjectsStayFlatOverRetriedRounds) {
    // Each round draws a kept line, drops and is retried; a finished round leaves nothing behind.
    TempDir user;
    auto objectsAfter = [&](int rounds) {
        nlohmann::json events = nlohmann::json::array();
        for (int i = 0; i < rounds; ++i) {
            const double t = 0.2 + i * 1.0;
            events.push_back({{"t", t}, {"pointer", "down"}, {"world", {-1.5, 1.0}}});
            events.push_back({{"t", t + 0.1}, {"pointer", "move"}, {"world", {0.0, 0.6}}});
            events.push_back({{"t", t + 0.2}, {"pointer", "move"}, {"world", {1.5, 0.5}}});
            events.push_back({{"t", t + 0.25}, {"pointer", "up"}});
            events.push_back({{"t", t + 0.8}, {"invoke", "OnRetryButtonPressed"}});
        }
        const fs::path in = user.Path() / "in.json", out = user.Path() / "r.json";
        std::ofstream(in) << nlohmann::json({{"events", events}}).dump();
        RunResult r = RunGame("--headless --seconds " + std::to_string(rounds + 0.5) + " --user-dir " +
                              user.Path().string() + " --input " + in.string() + " --report " + out.string());
        EXPECT_EQ(r.status, 0) << r.out;
        auto rep = Report(out);
        EXPECT_EQ(rep["roundsPlayed"], rounds + 1);
        return rep["sceneObjects"].get<int>();
    };
    const int afterOne = objectsAfter(1);
    EXPECT_GT(afterOne, 0);
    EXPECT_EQ(objectsAfter(6), afterOne);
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
        {"--headless --frames 1 --user-dir " + user.Path().string() + " --input " + (user.Path() / "huge.json").string(),
         "huge.json"},
    };
    { std::ofstream(user.Path() / "huge.json") << R"({"events": [{"t": 1e400, "pointer": "down"}]})"; }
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

TEST(Runner, HelpListsEveryFlag) {
    RunResult r = RunGame("--help");
    ASSERT_EQ(r.status, 0);
    for (const char* flag : {"--headless", "--dt", "--seed", "--frames", "--seconds", "--report", "--level", "--input",
                             "--user-dir", "--data", "--size", "--fullscreen", "--windowed", "--verbose", "--version"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

}  // namespace
}  // namespace rc::test
