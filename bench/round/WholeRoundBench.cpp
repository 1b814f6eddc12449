// Whole rounds, headless, played by each shipped level's solution (the levels are those of the
// main scene's level list, however many there are).
//
// BM_WholeRound/N: level N as a one-off run (--level N), which writes nothing, so the timed
// region holds no disk I/O: game seconds per wall second of the round's frames (and per CPU
// second of the frame thread, to show how CPU-bound it is).
//
// BM_WinFrame/N: level N played as the game plays it, saving progress and analytics, each frame
// timed alone: the frame that wins (and saves) against the run's median frame, with the
// game's background writer; for comparison also with writes made on the frame's thread, and in
// a one-off run that saves nothing (what the win costs the frame without any saving). With the
// background writer and without saving it also times the frames of the quarter second after the
// win: the slowest of them over the median, saving against not, shows what the writer's work
// costs a frame when it shares the core (run it under `taskset -c 0` to see that).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameRunner.h"
#include "bench/round/RoundBench.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "platform/core/Log.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/scene/Template.h"

namespace rc::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

fs::path UserDir() {
    return fs::temp_directory_path() / ("rollcup-bench-round-" + std::to_string(::getpid()));
}

CommandLine RoundCommandLine(const fs::path& user) {
    CommandLine cl;
    cl.headless = true;
    cl.dataDir = ROLLCUP_BENCH_ASSET_DIR;
    cl.userDir = user.string();
    cl.playSolution = true;
    cl.untilWon = true;
    cl.seconds = 60.0;
    return cl;
}

// The UI's font and sprite atlases are built once per process; build them before any timing.
void Prepare() {
    FontAtlas::Shared();
    SpriteAtlas::SharedUi();
}

void BM_WholeRound(benchmark::State& state) {
    Prepare();
    const int level = static_cast<int>(state.range(0));
    const fs::path user = UserDir();
    double gameSeconds = 0.0, wallSeconds = 0.0, cpuSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(user);
        CommandLine cl = RoundCommandLine(user);
        cl.level = level;  // a one-off run: nothing is written
        GameRunner runner(cl);
        if (rc::Status started = runner.Setup(); !started) {
            state.SkipWithError(started.error().c_str());
            return;
        }
        runner.GetEngine().GetLog().SetEchoLevel(Log::kEchoNothing);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuSeconds();
        runner.RunHeadless();
        cpuSeconds += ThreadCpuSeconds() - c0;
        wallSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        gameSeconds += runner.GetEngine().GetScene().GetTime().time;
        if (runner.GameState()->GetGameState() != GameState::LevelComplete) {
            state.SkipWithError("the level was not won by its solution");
            return;
        }
        state.ResumeTiming();
    }
    fs::remove_all(user);
    LevelFigures& f = Figures().Level(level);
    f.gameSecondsPerWallSecond = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
    f.gameSecondsPerCpuSecond = cpuSeconds > 0.0 ? gameSeconds / cpuSeconds : 0.0;
    state.counters["game_s_per_wall_s"] = f.gameSecondsPerWallSecond;
    state.counters["game_s_per_cpu_s"] = f.gameSecondsPerCpuSecond;
}

// How a timed round saves.
enum class Saving { Background, SameThread, Nothing };

// What one round tells of its winning frame.
struct WinFrames {
    double win = 0.0;       // the winning frame over the median frame
    double afterWin = 0.0;  // the slowest frame of the quarter second after it over the median
};

// One round of `level`, each frame timed: the winning frame over the median frame; then the
// frames of the next quarter second (where the writer's work lands when it shares the core).
Result<WinFrames> WinFrameRatio(int level, Saving saving) {
    const fs::path user = UserDir();
    fs::remove_all(user);
    fs::create_directories(user);
    // Start where the player has reached the level, as a plain launch would.
    std::ofstream(user / "prefs.json")
        << R"({"version": 1, "ints": {"pp_levels_cleared": )" << level << R"(}, "floats": {}})";
    CommandLine cl = RoundCommandLine(user);
    if (saving == Saving::Nothing) cl.level = level;
    GameRunner runner(cl);
    runner.SetSaveMode(saving == Saving::SameThread ? SaveMode::SameThread : SaveMode::Background);
    if (rc::Status started = runner.Setup(); !started) return Fail(started.error());
    runner.GetEngine().GetLog().SetEchoLevel(Log::kEchoNothing);
    std::vector<double> frames;
    double win = -1.0;
    const float dt = runner.Options().dt;
    while (!runner.ShouldStop()) {
        const auto t0 = Clock::now();
        runner.Frame(dt);
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        frames.push_back(took);
        if (win < 0.0 && runner.GameState()->GetGameState() == GameState::LevelComplete) win = took;
    }
    if (win < 0.0) return Fail("the level was not won by its solution");
    double afterWin = 0.0;
    for (const auto end = Clock::now() + std::chrono::milliseconds(250); Clock::now() < end;) {
        const auto t0 = Clock::now();
        runner.Frame(dt);
        afterWin = std::max(afterWin, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    runner.GetEngine().FlushSavedState();
    std::nth_element(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(frames.size() / 2),
                     frames.end());
    const double median = frames[frames.size() / 2];
    if (median <= 0.0) return WinFrames{};
    return WinFrames{win / median, afterWin / median};
}

void BM_WinFrame(benchmark::State& state) {
    Prepare();
    const int level = static_cast<int>(state.range(0));
    std::vector<double> background, sameThread, nothing, afterWin, afterWinUnsaved;
    for (auto _ : state) {
        const std::pair<Saving, std::vector<double>*> modes[] = {{Saving::Background, &background},
                                                                 {Saving::SameThread, &sameThread},
                                                                 {Saving::Nothing, &nothing}};
        for (auto [mode, out] : modes) {
            Result<WinFrames> r = WinFrameRatio(level, mode);
            if (!r) {
                state.SkipWithError(r.error().c_str());
                return;
            }
            out->push_back(r->win);
            if (mode == Saving::Background) afterWin.push_back(r->afterWin);
            if (mode == Saving::Nothing) afterWinUnsaved.push_back(r->afterWin);
        }
    }
    fs::remove_all(UserDir());
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    LevelFigures& f = Figures().Level(level);
    f.winFrameRatio = median(background);
    f.winFrameRatioSameThread = median(sameThread);
    f.winFrameRatioUnsaved = median(nothing);
    f.afterWinFrameRatio = median(afterWin);
    f.afterWinFrameRatioUnsaved = median(afterWinUnsaved);
    state.counters["win_frame_ratio"] = f.winFrameRatio;
    state.counters["same_thread"] = f.winFrameRatioSameThread;
    state.counters["unsaved"] = f.winFrameRatioUnsaved;
    state.counters["after_win"] = f.afterWinFrameRatio;
    state.counters["after_win_unsaved"] = f.afterWinFrameRatioUnsaved;
}

}  // namespace

std::vector<std::string> ShippedLevels() {
    Prepare();
    std::vector<std::string> names;
    {
        CommandLine cl = RoundCommandLine(UserDir());
        cl.level = 0;  // writes nothing
        GameRunner runner(cl);
        if (rc::Status started = runner.Setup(); started)
            if (AllLevelsManager* levels = runner.Levels())
                for (const auto& t : levels->LevelTemplates) names.push_back(t ? t->id : std::string("?"));
    }
    fs::remove_all(UserDir());
    return names;
}

void RegisterWholeRounds(int levels) {
    for (int i = 0; i < levels; ++i) {
        benchmark::RegisterBenchmark("BM_WholeRound", BM_WholeRound)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("BM_WinFrame", BM_WinFrame)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
}

}  // namespace rc::bench
