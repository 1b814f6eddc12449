// What the win's saving costs the frame: the level reached stored in the prefs and the
// game_finished event sent, as the win does, on the background writer and on the frame's thread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/core/BackgroundWriter.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"

namespace rc::bench {
namespace {

namespace fs = std::filesystem;

void BM_WinSave(benchmark::State& state) {
    const auto mode = static_cast<SaveMode>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("rollcup-bench-save-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        auto writer = std::make_shared<BackgroundWriter>(mode);
        writer->PollEvery(std::chrono::milliseconds(50));  // as the engine's writer runs
        Log log(Log::kEchoNothing);
        PrefStore prefs = PrefStore::Open(log, dir, writer);
        AnalyticsQueue events = AnalyticsQueue::Open(log, dir, "bench", 1, writer);
        prefs.SetInt("pp_launch_count", 12);
        prefs.SetFloat("music_volume", 0.8f);
        int level = 0;
        for (auto _ : state) {
            prefs.SetInt("pp_levels_cleared", ++level);
            events.GameFinished(true, 0, "Level_0001");
            state.PauseTiming();
            writer->Flush();  // the next win finds the disk idle, as a real one does
            state.ResumeTiming();
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_WinSave)
    ->Arg(static_cast<int>(SaveMode::Background))
    ->Arg(static_cast<int>(SaveMode::SameThread))
    ->ArgName("same_thread")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rc::bench
