// Engines share nothing mutable: two in one process play the same rounds and log the same lines
// as each alone, and a seeded headless run reports the same rounds every time it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/Engine.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

constexpr float kSeconds = 8.0f;

struct Player {
    int level;
    unsigned long long seed;
};

GameTestContext::Options OptionsFor(const Player& p) {
    GameTestContext::Options o;
    o.level = p.level;
    o.seed = p.seed;
    o.playSolution = true;
    return o;
}

// The rounds and the log lines of a run.
std::string Rounds(GameTestContext& ctx) {
    const nlohmann::ordered_json report = ctx.Report();
    return report["rounds"].dump() + "\n" + report["log"].dump();
}

std::string PlayAlone(const Player& p) {
    GameTestContext ctx(OptionsFor(p));
    ctx.Simulate(kSeconds);
    return Rounds(ctx);
}

TEST(TwoEngines, SteppedInterleavedPlayTheSameRoundsAsEachAlone) {
    const Player a{0, 3}, b{1, 11};
    const std::string aloneA = PlayAlone(a), aloneB = PlayAlone(b);

    GameTestContext ctxA(OptionsFor(a));
    GameTestContext ctxB(OptionsFor(b));
    while (ctxA.GetScene().GetTime().unscaledTime < kSeconds - 1e-4) {
        ctxA.Step();
        ctxB.Step();
    }
    EXPECT_EQ(Rounds(ctxA), aloneA);
    EXPECT_EQ(Rounds(ctxB), aloneB);
    EXPECT_EQ(aloneA.rfind("[]", 0), std::string::npos) << "a round was played";
    EXPECT_NE(aloneA.find("Rope SelfInitialize"), std::string::npos) << "something was logged";
}

// Engines built and played on threads at once: the process-wide tables that loading fills in
// (prototypes, materials) are shared between them and must stay whole.
TEST(EnginesOnThreads, BuiltAtOncePlayTheSameRoundsAsEachAlone) {
    const Player players[] = {{0, 3}, {1, 11}, {2, 5}, {3, 7}};
    std::string alone[std::size(players)], together[std::size(players)];
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(players); ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < static_cast<int>(std::size(players))) std::this_thread::yield();
            GameTestContext ctx(OptionsFor(players[i]));
            ctx.Simulate(kSeconds);
            together[i] = Rounds(ctx);
        });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < std::size(players); ++i) {
        alone[i] = PlayAlone(players[i]);
        EXPECT_EQ(together[i], alone[i]) << "level " << players[i].level;
    }
}

TEST(TwoEngines, AHandleFromOneNeverFindsAnObjectOfTheOther) {
    EngineOptions o;
    o.dataDir = ROLLCUP_TEST_ASSET_DIR;
    o.logEchoLevel = Log::kEchoNothing;
    Engine engineA(o), engineB(o);
    Scene& sceneA = engineA.GetScene();
    SceneObject* a = sceneA.CreateObject("A");
    SceneObject* b = engineB.GetScene().CreateObject("B");
    // Each scene numbers its own slots, so both objects sit in the same slot of their tables.
    ASSERT_EQ(a->HandleIndex(), b->HandleIndex());
    ASSERT_EQ(a->HandleGeneration(), b->HandleGeneration());

    const Ref<SceneObject> fromA(a), fromB(b);
    EXPECT_EQ(fromA.Get(), a);
    EXPECT_EQ(fromB.Get(), b);
    EXPECT_FALSE(fromA == fromB);

    sceneA.Destroy(a);
    engineA.Frame(1.0f / 60.0f);
    EXPECT_FALSE(fromA) << "gone in A, though B still has an object in that slot";
    EXPECT_EQ(fromB.Get(), b);
    sceneA.CreateObject("A2");  // takes the freed slot with its next generation
    EXPECT_FALSE(fromA) << "the slot's new object is not the one the handle named";
}

std::string RunRounds(const std::filesystem::path& dir, const std::string& name) {
    const std::filesystem::path report = dir / (name + ".json");
    const std::string cmd =
        std::string(ROLLCUP_BINARY_DIR) +
        "/app/rollcup --headless --seed 5 --play-solution --until-won --seconds 30 --user-dir " +
        (dir / name).string() + " --report " + report.string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(report);
    return nlohmann::ordered_json::parse(in, nullptr, false)["rounds"].dump();
}

TEST(SeededRun, ReportsByteIdenticalRoundsOnEveryRun) {
    TempDir dir;
    const std::string first = RunRounds(dir.Path(), "first");
    EXPECT_NE(first, "null");
    EXPECT_EQ(RunRounds(dir.Path(), "second"), first);
}

}  // namespace
}  // namespace rc::test
