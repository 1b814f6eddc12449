// Runs the round benchmarks and ends with their figures on one line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/round/RoundBench.h"
#include "game/GameTypes.h"

namespace rc::bench {

RoundFigures& Figures() {
    static RoundFigures f;
    return f;
}

namespace {

// Per-iteration real time of a run in microseconds.
double Microseconds(const benchmark::BenchmarkReporter::Run& r) {
    return r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) *
           benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond);
}

class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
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
    rc::bench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& f = rc::bench::Figures();
    std::printf("round game_seconds_per_wall_second=%.1f steering_us=%.2f rebuild100_us=%.2f\n",
                f.gameSecondsPerWallSecond, f.steeringUs, f.rebuild100Us);
    return 0;
}
