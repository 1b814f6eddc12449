// A whole round of level 1 played by its solution, headless: game seconds per wall second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "app/GameRunner.h"
#include "bench/round/RoundBench.h"
#include "game/flow/GameStateManager.h"
#include "platform/core/Log.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/SpriteAtlas.h"

namespace rc::bench {
namespace {

void BM_WholeRoundLevel1(benchmark::State& state) {
    const std::filesystem::path user = std::filesystem::temp_directory_path() / "rollcup-bench-round";
    // The UI's font and sprite atlases are built once per process; build them before timing.
    FontAtlas::Shared();
    SpriteAtlas::SharedUi();
    double gameSeconds = 0.0, wallSeconds = 0.0;
    for (auto _ : state) {
        std::filesystem::remove_all(user);
        CommandLine cl;
        cl.headless = true;
        cl.dataDir = ROLLCUP_BENCH_ASSET_DIR;
        cl.userDir = user.string();
        cl.level = 0;
        cl.playSolution = true;
        cl.untilWon = true;
        cl.seconds = 60.0;
        GameRunner runner(cl);
        if (rc::Status started = runner.Setup(); !started) {
            state.SkipWithError(started.error().c_str());
            return;
        }
        runner.GetEngine().GetLog().SetEchoLevel(Log::kEchoNothing);
        const auto t0 = std::chrono::steady_clock::now();
        runner.RunHeadless();
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gameSeconds += runner.GetEngine().GetScene().GetTime().time;
        if (runner.GameState()->GetGameState() != GameState::LevelComplete) {
            state.SkipWithError("level 1 was not won by its solution");
            return;
        }
    }
    std::filesystem::remove_all(user);
    const double ratio = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
    state.counters["game_s_per_wall_s"] = ratio;
    Figures().gameSecondsPerWallSecond = ratio;
}
BENCHMARK(BM_WholeRoundLevel1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace rc::bench
