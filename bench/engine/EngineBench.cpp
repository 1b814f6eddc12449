// Engine benchmarks: instantiating a 200-object template, and one headless frame of a scene of
// 1,000 objects of which 100 have an Update hook.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {
namespace {

class BenchTicker : public Component {
    RC_COMPONENT(BenchTicker)
public:
    int Ticks = 0;
    Ref<SceneObject> Target;
    // The smallest possible hook body, so the frame benchmark mostly measures the engine's
    // dispatch.
    void Update() override { ++Ticks; }
};
RC_REGISTER(BenchTicker, "BenchTicker") {
    t.Field("Ticks", &BenchTicker::Ticks).Field("Target", &BenchTicker::Target);
}

class BenchPlain : public Component {
    RC_COMPONENT(BenchPlain)
public:
    float Value = 0.0f;
};
RC_REGISTER(BenchPlain, "BenchPlain") {
    t.Field("Value", &BenchPlain::Value);
}

// The count includes the root and the rows. For 200, the root and 19 full rows of ten make 191;
// the last row adds itself and 8 children. That gives 20 rows and 20 tickers.
std::shared_ptr<Template> MakeTemplate(int objects) {
    // A root with rows of 10 children; every object has a component, one in ten references its row.
    nlohmann::json root = {{"name", "Root"}, {"components", {{{"type", "BenchPlain"}, {"Value", 1.0}}}}};
    nlohmann::json rows = nlohmann::json::array();
    int made = 1;
    for (int r = 0; made < objects; ++r) {
        nlohmann::json row = {{"name", "Row" + std::to_string(r)}, {"position", {r, 0, 0}}};
        nlohmann::json kids = nlohmann::json::array();
        ++made;
        for (int k = 0; k < 9 && made < objects; ++k, ++made) {
            nlohmann::json kid = {{"name", "K" + std::to_string(k)}, {"position", {0, k, 0}}};
            // The first child of a row names that row as its target, which puts object references
            // into the template as well as plain values.
            if (k == 0)
                kid["components"] = {{{"type", "BenchTicker"}, {"Target", "Row" + std::to_string(r)}}};
            else
                kid["components"] = {{{"type", "BenchPlain"}, {"Value", k}}};
            kids.push_back(kid);
        }
        row["children"] = kids;
        rows.push_back(row);
    }
    root["children"] = rows;
    return Template::FromJson({{"root", root}}, "bench", "bench.json", nullptr);
}

// Filled by the reporter while the benchmarks run and read by main afterwards; a benchmark
// filtered out on the command line leaves its 0.
double g_instantiateNs = 0, g_frameNs = 0;

void BM_Instantiate200(benchmark::State& state) {
    auto t = MakeTemplate(200);
    Scene scene;
    for (auto _ : state) {
        SceneObject* o = scene.Instantiate(*t);
        benchmark::DoNotOptimize(o);
        // Removing the copy and running a zero-length frame happen off the clock, so only
        // instantiation is timed and copies do not pile up.
        state.PauseTiming();
        scene.Destroy(o);
        scene.Frame(0.0f);
        state.ResumeTiming();
    }
    // The rate flag divides by elapsed seconds and the invert flag flips the result into seconds
    // per object: 200,000 objects in 0.02 s give 1e-7, which the reporter turns into 100 ns.
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 200,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Instantiate200)->Unit(benchmark::kMicrosecond);

void BM_Frame1000(benchmark::State& state) {
    // 1,000 objects, 100 with an Update hook (one ticker per row of ten).
    auto t = MakeTemplate(1000);
    Scene scene;
    scene.Instantiate(*t);
    // One frame before the timed loop keeps first-frame work out of the result.
    scene.Frame(1.0f / 60.0f);
    for (auto _ : state) scene.Frame(1.0f / 60.0f);
    // The cost is spread over all 1,000 objects, not just the 100 tickers: a 10 µs frame shows as
    // 10 ns.
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame1000)->Unit(benchmark::kMicrosecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keeps the usual console table; the code after it only picks out the values for the
        // summary line.
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            double perObj =
                r.counters.count("ns_per_object") ? r.counters.at("ns_per_object").value * 1e9 : 0.0;
            // Matched by part of the name, so renaming a benchmark can leave its figure at 0. A
            // later matching run overwrites an earlier one.
            if (r.benchmark_name().find("Instantiate") != std::string::npos) g_instantiateNs = perObj;
            if (r.benchmark_name().find("Frame") != std::string::npos) g_frameNs = perObj;
        }
    }
};

}  // namespace
}  // namespace rc

int main(int argc, char** argv) {
    // Must come before the benchmarks run, because the templates refer to these components by
    // their registered names.
    rc::RegisterTypes<rc::BenchTicker, rc::BenchPlain>();
    benchmark::Initialize(&argc, argv);
    rc::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("engine instantiate_ns_per_object=%.1f frame_ns_per_object=%.2f\n", rc::g_instantiateNs,
                rc::g_frameNs);
    return 0;
}
