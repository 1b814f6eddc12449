// Runs the round benchmarks and ends with their figures: a line per level, then the summary line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/round/RoundBench.h"
#include "game/GameTypes.h"

namespace rc::bench {

// One function-local static holds the run's figures, so the benchmarks, the reporter and main all
// write to and read from the same object. It starts at zero, and a benchmark that is filtered out
// leaves its figures there.
RoundFigures& Figures() {
    static RoundFigures f;
    return f;
}

namespace {

// Per-iteration real time of a run in microseconds.
double Microseconds(const benchmark::BenchmarkReporter::Run& r) {
    // The adjusted time is per iteration but in the run's own unit, so it is divided back to
    // seconds first: 0.25 ms gives 0.25 / 1e3 * 1e6 = 250.
    return r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) *
           benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond);
}

class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            // With repetitions the library also reports aggregates such as the standard deviation,
            // which would overwrite the measured time. Of several repetitions the last one stays.
            if (r.run_type != Run::RT_Iteration) continue;
            if (r.benchmark_name().find("BM_SteeringPass") != std::string::npos)
                Figures().steeringUs = Microseconds(r);
            if (r.benchmark_name().find("BM_RodRebuildAt100thSample") != std::string::npos)
                Figures().rebuild100Us = Microseconds(r);
        }
    }
};

}  // namespace
}  // namespace rc::bench

int main(int argc, char** argv) {
    rc::RegisterGameTypes();
    benchmark::Initialize(&argc, argv);
    // The level count must be known before registering, and registering must come before the run,
    // which covers only what is registered by then.
    const std::vector<std::string> levels = rc::bench::ShippedLevels();
    rc::bench::RegisterWholeRounds(static_cast<int>(levels.size()));
    rc::bench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& f = rc::bench::Figures();
    std::printf("\n");
    // The slowest level sets the round figure; the worst winning frame sets the ratio.
    int slowest = -1;
    double slowestRate = 0.0, winRatio = 0.0;
    // Level() inserts on first access, so only levels whose benchmarks stored figures appear here,
    // in index order.
    for (const auto& [index, lf] : f.levels) {
        const char* name =
            index < static_cast<int>(levels.size()) ? levels[static_cast<size_t>(index)].c_str() : "?";
        std::printf(
            "round level=%d name=%s game_seconds_per_wall_second=%.1f game_seconds_per_cpu_second=%.1f "
            "win_frame_ratio=%.2f win_frame_ratio_same_thread=%.2f win_frame_ratio_unsaved=%.2f "
            "after_win_frame_ratio=%.2f after_win_frame_ratio_unsaved=%.2f\n",
            index, name, lf.gameSecondsPerWallSecond, lf.gameSecondsPerCpuSecond, lf.winFrameRatio,
            lf.winFrameRatioSameThread, lf.winFrameRatioUnsaved, lf.afterWinFrameRatio,
            lf.afterWinFrameRatioUnsaved);
        // A rate of zero means not measured and is passed over: rates 0, 40 and 25 for levels 0 to
        // 2 pick level 2. With none measured, the summary prints level -1 and rate 0.0.
        if (lf.gameSecondsPerWallSecond > 0.0 && (slowest < 0 || lf.gameSecondsPerWallSecond < slowestRate)) {
            slowest = index;
            slowestRate = lf.gameSecondsPerWallSecond;
        }
        winRatio = std::max(winRatio, lf.winFrameRatio);
    }
    std::printf(
        "round game_seconds_per_wall_second=%.1f slowest_level=%d steering_us=%.2f rebuild100_us=%.2f "
        "win_frame_ratio=%.2f\n",
        slowestRate, slowest, f.steeringUs, f.rebuild100Us, winRatio);
    return 0;
}
