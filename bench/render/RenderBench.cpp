// Frame cost of a busy round (cup with liquid, funnel, a dynamic rod, 30 instanced balls, a trail, confetti,
// world text and the HUD) against an empty frame (clear and present) on the same offscreen 540x960 renderer.
// Ends with: render frame_ratio=X draw_calls=N
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/render/DemoScene.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderWindow.h"

namespace rc {
namespace {

std::unique_ptr<RenderWindow> g_window;
std::unique_ptr<GlRenderer> g_renderer;
double g_emptyUs = 0, g_sceneUs = 0;
uint32_t g_drawCalls = 0;

void Finish() {
    glFinish();
    g_window->Present();
}

void BM_EmptyFrame(benchmark::State& state) {
    const FrameParams f = demo::Frame({540, 960});
    for (auto _ : state) {
        g_renderer->BeginFrame(f);
        g_renderer->EndFrame();
        Finish();
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

void BM_RoundFrame(benchmark::State& state) {
    demo::Scene scene;
    demo::Setup(*g_renderer, scene, {540, 960});
    float t = 0;
    for (auto _ : state) {
        demo::Draw(*g_renderer, scene, t);
        Finish();
        t += 1.0f / 60.0f;
    }
    g_drawCalls = g_renderer->Stats().drawCalls;
    state.counters["draw_calls"] = double(g_drawCalls);
}
BENCHMARK(BM_RoundFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            const double us = r.GetAdjustedRealTime();
            if (r.benchmark_name().find("EmptyFrame") != std::string::npos) g_emptyUs = us;
            if (r.benchmark_name().find("RoundFrame") != std::string::npos) g_sceneUs = us;
        }
    }
};

}  // namespace
}  // namespace rc

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    rc::RenderWindowOptions o;
    o.offscreen = true;
    o.vsync = false;
    std::string error;
    rc::g_window = rc::RenderWindow::Create(o, &error);
    if (!rc::g_window) {
        std::printf("no GL context: %s\nrender frame_ratio=nan draw_calls=0\n", error.c_str());
        return 0;
    }
    rc::g_renderer = std::make_unique<rc::GlRenderer>(rc::g_window->IsEs());
    if (!rc::g_renderer->Init(&error)) {
        std::printf("renderer: %s\nrender frame_ratio=nan draw_calls=0\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", rc::g_window->Describe().c_str());
    rc::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    rc::g_renderer.reset();
    rc::g_window.reset();
    const double ratio = rc::g_emptyUs > 0 ? rc::g_sceneUs / rc::g_emptyUs : 0.0;
    std::printf("render frame_ratio=%.2f draw_calls=%u\n", ratio, rc::g_drawCalls);
    return 0;
}
