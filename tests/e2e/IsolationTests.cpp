// Engines share nothing mutable: two in one process play the same rounds and log the same lines
// as each alone, and a seeded headless run reports the same rounds every time it runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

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
