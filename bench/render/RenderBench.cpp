// The render cost of a frame of the real game, level 1 mid-drop, against an empty frame (clear and present)
// on the same offscreen 540x960 GL renderer. Two drops are measured:
//  - Solution: the level's solution drawn as the rod (at most about 15 balls are out at once, since the
//    cup takes them in as they come);
//  - ThirtyBalls: a cradle drawn under the spawner holds all 30 balls in view, rolling onto each other.
// Both run two stand-in particle effects (sparks at the spawner, a splash with trails over the cup) beside
// the balls' trails. A game frame's render cost is the render system's pass (collect, record, submit: the
// scene's render phase) plus waiting for the GPU and presenting; physics and game logic are not counted.
// Empty and game frames are taken in turns so both see the same machine load. Medians over 300 frames each.
// A third frame, taken in turn with the two, draws only the game's background (the camera's gradient).
// Ends with the figures of level 1's own drop (Solution): render frame_ratio=X background_ratio=Y
// draw_calls=N, the game frame over the background-only frame and the background over the empty frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "app/GameRunner.h"
#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderWindow.h"

namespace rc {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 300;
// The measured frames advance the game slowly, so it stays mid-drop for all of them while every dynamic part
// (rod mesh, trails, particles) still changes each frame.
constexpr float kMeasureDt = 1.0f / 600.0f;

enum class Drop { Solution, ThirtyBalls };

struct Figures {
    double emptyUs = 0.0, backgroundUs = 0.0, frameUs = 0.0;
    uint32_t drawCalls = 0;
    int balls = 0;
    double Ratio() const { return emptyUs > 0.0 ? frameUs / emptyUs : 0.0; }
    /// The game frame against a frame that draws only the background.
    double FrameRatio() const { return backgroundUs > 0.0 ? frameUs / backgroundUs : 0.0; }
    /// The background alone against the empty frame.
    double BackgroundRatio() const { return emptyUs > 0.0 ? backgroundUs / emptyUs : 0.0; }
};
Figures g_figures[2];
RenderWindow* g_window = nullptr;

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double FinishAndPresent() {
    const auto t0 = Clock::now();
    glFinish();
    g_window->Present();
    return Seconds(t0);
}

// Two effects like the ones played at the spawner and the cup, already running for a second.
void AddEffects(Scene& scene, LevelManager& level) {
    auto effect = [&](SceneObject& at, glm::vec3 offset, bool down, glm::vec4 color, bool trails) {
        SceneObject* o = scene.CreateObject("BenchEffect", &at);
        o->GetTransform().SetLocalPosition(offset);
        if (down) o->GetTransform().SetLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1)));
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->Looping = true;
        ps->Duration = 0.5f;
        ps->Bursts = {{0.0f, 12}};
        ps->RateOverTime = 40.0f;
        ps->StartSpeed = {1.0f, 2.5f};
        ps->StartSize = {0.08f, 0.16f};
        ps->StartLifetime = {0.5f, 0.9f};
        ps->GravityModifier = 0.5f;
        ps->Shape = ParticleShape::Cone;
        ps->Angle = 35.0f;
        ps->SimulationSpace = ParticleSpace::World;
        ps->StartColor = color;
        ps->Trails = trails;
        ps->Play();
        for (int i = 0; i < 60; ++i) ps->Simulate(1.0f / 60.0f);
    };
    effect(level.BallSpawnerMgr->GameObject(), {0.0f, -0.1f, 0.0f}, true, {1.0f, 0.85f, 0.3f, 1.0f}, false);
    effect(level.BallCollectorMgr->GameObject(), {0.0f, 1.3f, 0.0f}, false, {0.4f, 0.8f, 1.0f, 1.0f}, true);
}

// The real game on the window's context: level 1 from a fresh user folder, the GL renderer installed.
class Game {
public:
    ~Game() {
        runner_.reset();
        std::error_code ec;
        std::filesystem::remove_all(user_, ec);
    }

    bool Start(Drop drop, std::string& error) {
        user_ = std::filesystem::temp_directory_path() / "rollcup-bench-render";
        std::filesystem::remove_all(user_);
        CommandLine cl;
        cl.headless = true;
        cl.dataDir = ROLLCUP_BENCH_ASSET_DIR;
        cl.userDir = user_.string();
        cl.level = 0;
        cl.playSolution = drop == Drop::Solution;
        runner_ = std::make_unique<GameRunner>(cl);
        Status started = runner_->Setup();
        auto gl = std::make_unique<GlRenderer>(g_window->IsEs());
        if (started) started = gl->Init();
        if (!started) {
            error = started.error();
            return false;
        }
        Engine& engine = runner_->GetEngine();
        engine.GetLog().SetEchoLevel(Log::kEchoNothing);
        engine.SetRenderer(std::move(gl));
        engine.SetScreenSize(glm::vec2(g_window->WindowSize()));
        if (drop == Drop::ThirtyBalls) DrawCradle();
        // Run until the spawner has released every ball.
        LevelManager* level = nullptr;
        for (int frame = 0; frame < 60 * 30; ++frame) {
            Frame(cl.dt);
            InGameManager* ig = runner_->InGame();
            level = ig ? ig->LvlMgr.Get() : nullptr;
            if (level && level->BallSpawnerMgr && level->BallSpawnerMgr->IsFinishedSpawning()) break;
        }
        if (!level || !level->BallSpawnerMgr || !level->BallSpawnerMgr->IsFinishedSpawning()) {
            error = "level 1's drop did not start";
            return false;
        }
        AddEffects(engine.GetScene(), *level);
        return true;
    }

    /// One game frame; returns its render cost in seconds.
    double Frame(float dt) {
        runner_->Frame(dt);
        return runner_->GetEngine().GetScene().Timings().render + FinishAndPresent();
    }
    Engine& GetEngine() { return runner_->GetEngine(); }

private:
    // A V under the spawner, drawn on the first frames, as a player's stroke.
    void DrawCradle() {
        const float dt = runner_->Options().dt;
        for (int i = 0; i < 5; ++i) Frame(dt);
        const glm::vec2 points[] = {
            {-3.0f, 2.8f}, {-2.4f, 2.0f}, {-1.7f, 1.6f}, {-1.0f, 2.0f}, {-0.4f, 2.8f}};
        double t = runner_->GetEngine().GetScene().GetTime().unscaledTime + dt;
        for (size_t i = 0; i <= std::size(points); ++i) {
            ScriptedEvent e;
            e.t = t;
            e.kind = i == 0                  ? ScriptedEvent::Kind::PointerDown
                     : i < std::size(points) ? ScriptedEvent::Kind::PointerMove
                                             : ScriptedEvent::Kind::PointerUp;
            e.hasPosition = e.hasWorld = true;
            e.world = glm::vec3(points[std::min(i, std::size(points) - 1)], 0.0f);
            runner_->Script()->Add(e);
            t += 2.0 * dt;
        }
    }

    std::filesystem::path user_;
    std::unique_ptr<GameRunner> runner_;
};

void BM_Level1MidDrop(benchmark::State& state, Drop drop) {
    Game game;
    std::string error;
    if (!game.Start(drop, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine& engine = game.GetEngine();
    Renderer& r = engine.GetRenderer();
    FrameParams empty;
    empty.viewport = g_window->FullViewport();
    empty.gradient = false;
    std::vector<double> emptyTimes, backgroundTimes, frameTimes;
    Figures& f = g_figures[int(drop)];
    for (auto _ : state) {
        const auto t0 = Clock::now();
        r.BeginFrame(empty);
        r.EndFrame();
        emptyTimes.push_back(Seconds(t0) + FinishAndPresent());
        // The game's own background (the camera's gradient) and nothing else.
        FrameParams background = engine.Rendering().LastFrame();
        background.viewport = g_window->FullViewport();
        const auto t1 = Clock::now();
        r.BeginFrame(background);
        r.EndFrame();
        backgroundTimes.push_back(Seconds(t1) + FinishAndPresent());
        const double t = game.Frame(kMeasureDt);
        state.SetIterationTime(t);
        frameTimes.push_back(t);
        f.drawCalls = std::max(f.drawCalls, engine.Rendering().LastStats().drawCalls);
        f.balls = std::max(f.balls, int(engine.GetScene().FindObjectsOfType<BallManager>().size()));
    }
    f.emptyUs = Median(emptyTimes) * 1e6;
    f.backgroundUs = Median(backgroundTimes) * 1e6;
    f.frameUs = Median(frameTimes) * 1e6;
    state.counters["empty_us"] = f.emptyUs;
    state.counters["background_us"] = f.backgroundUs;
    state.counters["frame_us"] = f.frameUs;
    state.counters["ratio"] = f.Ratio();
    state.counters["draw_calls"] = double(f.drawCalls);
    state.counters["balls"] = double(f.balls);
}
BENCHMARK_CAPTURE(BM_Level1MidDrop, Solution, Drop::Solution)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFrames)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Level1MidDrop, ThirtyBalls, Drop::ThirtyBalls)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFrames)
    ->UseManualTime();

}  // namespace
}  // namespace rc

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    rc::RenderWindowOptions wo;
    wo.offscreen = true;
    wo.vsync = false;
    auto made = rc::RenderWindow::Create(wo);
    if (!made) {
        std::printf("no GL context: %s\nrender frame_ratio=nan background_ratio=nan draw_calls=0\n",
                    made.error().c_str());
        return 0;
    }
    std::unique_ptr<rc::RenderWindow> window = std::move(made).value();
    rc::g_window = window.get();
    std::printf("%s\n", window->Describe().c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* names[] = {"solution", "thirty balls"};
    for (int i = 0; i < 2; ++i) {
        const rc::Figures& f = rc::g_figures[i];
        std::printf(
            "%-12s: empty frame %.0f us, background only %.0f us, game frame %.0f us (%.2f of the "
            "background, "
            "%.2f of the empty frame), %u draw calls, %d balls\n",
            names[i], f.emptyUs, f.backgroundUs, f.frameUs, f.FrameRatio(), f.Ratio(), f.drawCalls, f.balls);
    }
    const rc::Figures& f = rc::g_figures[int(rc::Drop::Solution)];
    std::printf("render frame_ratio=%.2f background_ratio=%.2f draw_calls=%u\n", f.FrameRatio(),
                f.BackgroundRatio(), f.drawCalls);
    return 0;
}
