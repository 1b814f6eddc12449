// Costs of the physics layer: an overlap query into a fixed buffer, and one physics step of a
// round's worth of balls at the sub-step counts the game uses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace rc {
namespace {

// Builds a fresh physics world for each benchmark, fills it before the timed loop, and times only
// the queries or steps. One benchmark sweeps a sphere query over a fixed grid of boxes; the other
// steps balls rolling on a tilted floor. Both turn their totals into per-query or per-sub-step
// counters after the loop.
void OverlapSphereInGrid(benchmark::State& state) {
    Log log;
    PhysicsWorld world(log);
    for (int x = 0; x < 32; ++x)
        for (int z = 0; z < 32; ++z) {
            ColliderDesc d;
            d.shape = ColliderShape::Box({0.4f, 0.4f, 0.4f});
            d.position = {static_cast<float>(x), 0.0f, static_cast<float>(z)};
            world.CreateCollider(d);
        }
    // A query spans 1.5 + 0.4 either side, 3.8 in all, so it reaches at most four boxes per axis:
    // 16 slots hold every hit.
    PhysicsCollider* out[16];
    int found = 0;
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.37f;
        // Each coordinate stays in [1, 31), inside the grid; the 1.7 factor keeps the path off the
        // diagonal.
        const glm::vec3 c(std::fmod(t, 30.0f) + 1.0f, 0.0f, std::fmod(t * 1.7f, 30.0f) + 1.0f);
        found += world.OverlapSphere(c, 1.5f, out, 16);
        benchmark::DoNotOptimize(out);
    }
    state.counters["hits_per_query"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(OverlapSphereInGrid);

void StepThirtyBalls(benchmark::State& state) {
    const int substeps = static_cast<int>(state.range(0));
    Log log;
    PhysicsWorld world(log);
    ColliderDesc floor;
    floor.shape = ColliderShape::Box({20.0f, 0.5f, 5.0f});
    floor.position = {0.0f, -0.5f, 0.0f};
    floor.rotation = glm::angleAxis(0.1f, glm::vec3(0.0f, 0.0f, 1.0f));
    world.CreateCollider(floor);
    std::vector<PhysicsBody*> balls;
    for (int i = 0; i < 30; ++i) {
        BodyDesc b;
        // Spacing 0.7 exceeds the 0.6 diameter, so neighbours start apart.
        b.position = {-10.0f + 0.7f * i, 2.0f + 0.3f * (i % 5), 0.0f};
        // Motion stays in the XY plane, with spin about Z only.
        b.freezePosition = kAxisZ;
        b.freezeRotation = kAxisX | kAxisY;
        PhysicsBody* body = world.CreateBody(b);
        ColliderDesc s;
        s.shape = ColliderShape::Sphere(0.3f);
        world.CreateCollider(s, body);
        balls.push_back(body);
    }
    int step = 0;
    for (auto _ : state) {
        // 200 steps are 4 s of simulated time.
        if (++step % 200 == 0)  // keep them moving: lift them back up now and then
            for (int i = 0; i < 30; ++i)
                balls[i]->SetPose({-10.0f + 0.7f * i, 2.0f, 0.0f}, glm::quat(1, 0, 0, 0));
        world.Step(0.02f, substeps);
        benchmark::DoNotOptimize(world.Events().size());
    }
    // Inverted rate: 1000 iterations at 8 sub-steps divide the elapsed time by 8000.
    state.counters["us_per_substep"] =
        benchmark::Counter(static_cast<double>(state.iterations() * substeps),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(StepThirtyBalls)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rc

BENCHMARK_MAIN();
