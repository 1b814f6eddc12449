// A rod rebuild at the 100th sample of a stroke: the point step that adds the 100th position
// point and regenerates the rod from all 100 (blueprint path, generation, the actor's particles,
// the record's looks), on the game's drawing handler.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/drawing/DrawPoints.h"
#include "game/drawing/DrawRod.h"
#include "platform/app/Engine.h"
#include "platform/render/Camera.h"
#include "platform/rope/RodActor.h"
#include "platform/scene/Template.h"

namespace rc::bench {
namespace {

constexpr int kSamples = 100;

// A meandering stroke whose samples lie 0.3 apart (beyond the handler's 0.25 spacing).
glm::vec3 SamplePoint(int i) {
    glm::vec3 p(-3.0f, 0.0f, 0.0f);
    for (int k = 0; k < i; ++k) {
        const float heading = 1.3f * std::sin(0.12f * static_cast<float>(k));
        p += 0.3f * glm::vec3(std::cos(heading), std::sin(heading), 0.0f);
    }
    return p;
}

void BM_RodRebuildAt100thSample(benchmark::State& state) {
    EngineOptions o;
    o.dataDir = ROLLCUP_BENCH_ASSET_DIR;
    Engine engine(o);
    Scene& scene = engine.GetScene();
    SceneObject* cam = scene.CreateObject("Main Camera");
    cam->GetTransform().SetPosition({0.0f, 0.0f, -10.0f});
    cam->AddComponent<Camera>();
    SceneObject* handler = scene.Instantiate(*engine.Assets().GetTemplate("templates/DrawHandler"));
    auto* rod = handler->GetComponent<DrawRod>();
    auto* dp = handler->GetComponent<DrawPoints>();
    rod->Init(nullptr);
    dp->SpawnStartTransform();
    dp->CurrentPos();

    std::vector<glm::vec3> points;
    for (int i = 0; i < kSamples; ++i) points.push_back(SamplePoint(i));
    for (int i = 0; i < kSamples - 1; ++i) {
        dp->CurrentMousePosition = points[static_cast<size_t>(i)];
        rod->CalculateMinimumDisplacement();
    }
    if (rod->PositionPoints.size() != kSamples - 1) state.SkipWithError("the stroke was not sampled");

    for (auto _ : state) {
        dp->CurrentMousePosition = points.back();
        rod->CalculateMinimumDisplacement();
        state.PauseTiming();
        // Take the 100th point back so that every iteration rebuilds from 100 samples.
        engine.Pool().Despawn(rod->PositionPoints.back().Get());
        rod->PositionPoints.pop_back();
        rod->LastCachedPos = points[kSamples - 2];
        state.ResumeTiming();
    }
    state.counters["particles"] = static_cast<double>(rod->active_Rod->GetSolverIndices().size());
}
BENCHMARK(BM_RodRebuildAt100thSample)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rc::bench
