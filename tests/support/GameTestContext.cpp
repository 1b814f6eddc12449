/*
 * Builds a headless game from a set of options, can give it an offscreen GL renderer, and drives
 * it frame by frame with a fixed step. The runner is set up first, since haptics, video and every
 * helper reach the engine through it. The helpers that wait measure unscaled game time, not wall
 * time, so how far they advance depends on the frames run.
 */
#include "support/GameTestContext.h"

#include <SDL.h>

#include <atomic>
#include <random>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/GlRenderer.h"

namespace rc::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() /
                     ("rollcup-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::error_code ec;
        // This returns false for a folder that already exists, so path_ only ever names one made
        // here and the destructor cannot delete another's files.
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, as a destructor must not
    // let an exception out.
    fs::remove_all(path_, ec);
}

Log& QuietLog() {
    static Log log(Log::kEchoNothing);
    return log;
}

fs::path GameTestContext::BuildAssetDir() {
    return ROLLCUP_TEST_ASSET_DIR;
}

GameTestContext::GameTestContext() : GameTestContext(Options{}) {}

GameTestContext::GameTestContext(Options options) {
    // Only a folder made here is deleted with the context; one passed in stays, so a later context
    // can read what this one saved.
    if (options.userDir.empty()) {
        tempUser_ = std::make_unique<TempDir>();
        userDir_ = tempUser_->Path();
    } else {
        userDir_ = options.userDir;
    }
    CommandLine cl;
    cl.headless = true;
    cl.dt = options.dt;
    cl.seed = options.seed;
    cl.userDir = userDir_.string();
    cl.dataDir = options.dataDir.empty() ? BuildAssetDir().string() : options.dataDir.string();
    if (options.level >= 0) cl.level = options.level;
    cl.playSolution = options.playSolution;
    runner_ = std::make_unique<GameRunner>(cl);
    runner_->SetSaveMode(options.saving);
    // A failed setup throws, while failed video below only leaves videoError_ set and window_
    // null.
    if (Status started = runner_->Setup(); !started) throw std::runtime_error(started.error());
    haptics_ = std::make_shared<RecordingHapticsBackend>();
    GetEngine().GetHaptics().SetBackend(haptics_);
    if (options.video) StartVideo();
}

void GameTestContext::StartVideo() {
    // SDL picks its driver when video starts, so this has to come before SDL_InitSubSystem.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // One tiny GL window kept for the life of the process keeps the GL driver loaded between contexts, so its
    // own allocations stay reachable for the leak checker.
    static SDL_Window* keep = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return static_cast<SDL_Window*>(nullptr);
        return SDL_CreateWindow("keep", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }();
    (void)keep;
    const CommandLine& cl = runner_->Options();
    RenderWindowOptions wo;
    wo.width = cl.width;
    wo.height = cl.height;
    wo.offscreen = true;
    wo.vsync = false;
    auto made = RenderWindow::Create(wo);
    if (!made) {
        videoError_ = made.error();
        return;
    }
    std::unique_ptr<RenderWindow> window = std::move(made).value();
    // Declared after window, so if Init fails the renderer is destroyed while its context still
    // exists.
    auto gl = std::make_unique<GlRenderer>(window->IsEs());
    if (Status started = gl->Init(); !started) {
        videoError_ = started.error();
        return;
    }
    GetEngine().SetRenderer(std::move(gl));
    GetEngine().SetScreenSize(glm::vec2(window->WindowSize()));
    // Stored last, so HasVideo is true only once the engine has the renderer.
    window_ = std::move(window);
}

GameTestContext::~GameTestContext() = default;

void GameTestContext::Step() {
    runner_->Frame(runner_->Options().dt);
}

void GameTestContext::Simulate(float seconds) {
    // The small margin stops rounding in the summed time from adding a frame: 0.2 seconds at 1/60
    // is 12 steps, even if they add up to a hair less.
    const double end = GetScene().GetTime().unscaledTime + seconds - 1e-6;
    while (GetScene().GetTime().unscaledTime < end) Step();
}

bool GameTestContext::Press(const std::string& operation) {
    return GetEngine().InvokeOperation(operation);
}

void GameTestContext::DrawStroke(const std::vector<glm::vec2>& points, float secondsPerPoint) {
    if (points.empty()) return;
    ScriptedInput* s = runner_->Script();
    // The lambda reads t by reference, so each event takes the time reached so far. Three points
    // at the default pace and step go down at 1 step from now, move at 2 and 3, and lift at 4.
    double t = GetScene().GetTime().unscaledTime + runner_->Options().dt;
    auto ev = [&](ScriptedEvent::Kind k, glm::vec2 p) {
        ScriptedEvent e;
        e.t = t;
        e.kind = k;
        e.hasPosition = e.hasWorld = true;
        e.world = glm::vec3(p, 0.0f);
        s->Add(e);
    };
    ev(ScriptedEvent::Kind::PointerDown, points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        t += secondsPerPoint;
        ev(ScriptedEvent::Kind::PointerMove, points[i]);
    }
    t += secondsPerPoint;
    ev(ScriptedEvent::Kind::PointerUp, points.back());
    // Two steps past the lift, so the frames that handle it have run on return.
    const double end = t + runner_->Options().dt * 2;
    while (GetScene().GetTime().unscaledTime < end) Step();
}

nlohmann::json GameTestContext::Analytics() {
    return GetEngine().Analytics().SentThisRun();
}

}  // namespace rc::test
