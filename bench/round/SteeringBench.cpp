// The steering pass of one physics step: 30 balls against a drawn rod of 300 particles, both as the
// bare computation and as the registry's pass over a live scene (reading the rod from its
// solver, the balls' positions and velocities, and setting their target forces).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/round/RoundBench.h"
#include "game/balls/AllBallsManager.h"
#include "game/balls/BallManager.h"
#include "game/balls/RodSteering.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Random.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RodBlueprint.h"
#include "platform/rope/RopeSolver.h"

namespace rc::bench {
namespace {

constexpr int kBalls = 30;
constexpr int kParticles = 300;

// A stroke across the screen, sagging in the middle.
glm::vec3 StrokePoint(int i) {
    const float u = static_cast<float>(i) / static_cast<float>(kParticles - 1);
    return {-3.0f + 6.0f * u, -1.0f - 1.5f * std::sin(3.14159265f * u), 0.0f};
}

// Balls in a band around the stroke: some within reach, some not.
void MakeBalls(std::vector<glm::vec3>& pos, std::vector<glm::vec3>& vel) {
    Random rng(7);
    for (int i = 0; i < kBalls; ++i) {
        pos.emplace_back(rng.Range(-3.0f, 3.0f), rng.Range(-3.5f, 0.5f), 0.0f);
        vel.emplace_back(rng.Range(-2.0f, 2.0f), rng.Range(-3.0f, 1.0f), 0.0f);
    }
}

void BM_SteeringMath(benchmark::State& state) {
    RodPositions rods(1);
    for (int i = 0; i < kParticles; ++i) rods[0].push_back(StrokePoint(i));
    std::vector<glm::vec3> pos, vel;
    MakeBalls(pos, vel);
    std::vector<glm::vec3> forces(pos.size());
    const SteeringParams params;
    RodSteering steering;
    for (auto _ : state) {
        steering.SetRods(rods);  // once per step, shared by every ball
        steering.SteerAll(pos, vel, params, forces);
        benchmark::DoNotOptimize(forces.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SteeringMath)->Unit(benchmark::kMicrosecond);

void BM_SteeringPass(benchmark::State& state) {
    EngineOptions o;
    o.dataDir = ROLLCUP_BENCH_ASSET_DIR;
    auto engine = std::make_unique<Engine>(o);
    Scene& scene = engine->GetScene();
    auto physics = std::make_unique<PhysicsSystem>(scene);

    auto* hub = scene.CreateObject("Managers")->AddComponent<RefGOManager>();
    hub->BallTemplate = engine->Assets().GetTemplate("templates/Ball");
    auto* round = scene.CreateObject("InGame")->AddComponent<InGameManager>();
    hub->InGameMgr = round;
    auto* registry = scene.CreateObject("AllBalls")->AddComponent<AllBallsManager>();
    registry->RGOM = hub;

    SceneObject* handler = scene.CreateObject("DrawHandler");
    round->CurDrawHandler = handler;
    SceneObject* solver = scene.CreateObject("Solver", handler);
    solver->AddComponent<RopeSolver>();
    auto* rod = scene.CreateObject("Rod Transform - 0", solver)->AddComponent<RodActor>();
    auto bp = std::make_shared<RodBlueprint>();
    for (int i = 0; i < kParticles; ++i) bp->Path().Add(ControlPoint{.position = StrokePoint(i)});
    bp->Path().Flush();
    bp->GenerateImmediate();
    rod->SetBlueprint(bp);

    std::vector<glm::vec3> pos, vel;
    MakeBalls(pos, vel);
    for (int i = 0; i < kBalls; ++i) {
        BallManager* b = registry->SpawnPlayerBall(pos[static_cast<size_t>(i)]);
        b->CurRB->SetVelocity(vel[static_cast<size_t>(i)]);
    }
    if (registry->GetRodPositions().size() != 1 || registry->GetRodPositions()[0].size() != kParticles)
        state.SkipWithError("the rod did not load");
    for (auto _ : state) {
        registry->FixedUpdate();
        benchmark::ClobberMemory();
    }
    physics.reset();
}
BENCHMARK(BM_SteeringPass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rc::bench
