/*
 * Runs the game from set-up to the last frame, in a window or headless. Setup builds the engine,
 * attaches the back-ends and scripted input, and loads the main scene; it must succeed before
 * frames are run. RunWindowed and RunHeadless then drive the same Frame method, one with measured
 * time and a paced loop, the other with a fixed step and no waiting. Frame advances the engine,
 * schedules the scripted solution, takes due screenshots and feeds the report, while ShouldStop
 * decides when the run ends.
 */
#include "app/GameRunner.h"

#include "app/FrameOverlay.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/GameTypes.h"
#include "game/drawing/DrawRope.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "game/hints/HintDrawer.h"
#include "game/hints/LevelHinter.h"
#include "platform/core/Log.h"
#include "platform/input/DebugKeys.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Camera.h"
#include "platform/render/DebugLines.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderWindow.h"
#include "platform/scene/DataError.h"
#include "platform/ui/UiSystem.h"

namespace rc {

namespace fs = std::filesystem;

// The game's types are registered here, ahead of the scene loading in Setup.
GameRunner::GameRunner(CommandLine cl) : cl_(std::move(cl)) {
    RegisterGameTypes();
}
// The engine's renderer needs the window's GL context, so the engine is destroyed before the
// window is closed.
GameRunner::~GameRunner() {
    engine_.reset();
    backends_.CloseWindow();
}

// Folders and the input file are dealt with before the engine is made, so a wrong path is reported
// without opening a window. Input handlers and back-ends are in place before the scene loads, and
// the level is chosen last because its manager is found in that scene.
Status GameRunner::Setup() {
    EngineOptions eo;
    eo.dataDir = cl_.dataDir.empty() ? Backends::DefaultDataDir() : cl_.dataDir;
    eo.userDir = cl_.userDir.empty() ? Backends::DefaultUserDir() : cl_.userDir;
    eo.seed = cl_.seed;
    eo.headless = cl_.headless;
    // A run at a chosen level is a one-off: the player's progress, settings and analytics stay as they were.
    eo.saveState = !cl_.level;
    eo.saveMode = saveMode_;
    eo.screenSize = glm::vec2(static_cast<float>(cl_.width), static_cast<float>(cl_.height));
    // Headless runs echo errors only; --verbose echoes debug lines too.
    eo.logEchoLevel = static_cast<int>(cl_.verbose    ? LogLevel::Debug
                                       : cl_.headless ? LogLevel::Error
                                                      : LogLevel::Info);
    std::error_code ec;
    if (!fs::is_directory(eo.dataDir, ec))
        return Fail("asset folder " + eo.dataDir.string() + " does not exist (use --data DIR)");
    // create_directories returns false for a folder that already exists, so existence is tested
    // first.
    if (!fs::is_directory(eo.userDir, ec) && !fs::create_directories(eo.userDir, ec))
        return Fail("cannot create the user folder " + eo.userDir.string() + ": " + ec.message());

    std::vector<ScriptedEvent> events;
    if (!cl_.inputFile.empty()) events = ScriptedInput::Load(cl_.inputFile);

    // A time of -1 marks a screenshot without its own time; it is taken when the run ends.
    for (size_t i = 0; i < cl_.screenshots.size(); ++i)
        shots_.push_back(
            {.file = cl_.screenshots[i], .at = i < cl_.screenshotAt.size() ? cl_.screenshotAt[i] : -1.0});

    const auto t0 = std::chrono::steady_clock::now();
    engine_ = std::make_unique<Engine>(eo);
    setupSteps_.clear();
    // The lambda is mutable so that last carries over between calls: each step is timed from the
    // end of the one before, the first from just before the engine is made.
    auto step = [this, last = t0](const char* what) mutable {
        const auto now = std::chrono::steady_clock::now();
        setupSteps_.emplace_back(what, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    step("engine");
    engine_->Debug().SetEnabled(cl_.debugGuides);
    auto script = std::make_unique<ScriptedInput>(std::move(events));
    // Ownership of the script moves on in StartInput below; script_ stays as a plain pointer for
    // adding events during the run.
    script_ = script.get();
    Engine* engine = engine_.get();
    // A headless run needs video only to draw screenshots, so without any it skips the window and
    // GL altogether.
    if (!cl_.headless || !shots_.empty())
        if (Status video = backends_.StartVideo(*engine_, cl_); !video) return video;
    step("video");
    backends_.StartAudio(*engine_, cl_);
    step("audio");
    // With no main camera the world x and y are used as screen coordinates unchanged.
    script_->SetWorldToScreen([engine](const glm::vec3& w) {
        Camera* cam = engine->MainCamera();
        return cam ? glm::vec2(cam->WorldToScreenPoint(w)) : glm::vec2(w);
    });
    script_->SetInvokeHandler([engine](const std::string& op) {
        if (!engine->InvokeOperation(op))
            engine->GetLog().Warning("scripted input: no component has the operation \"" + op + "\"");
    });
    script_->SetUiToScreen([engine](const std::string& path) -> std::optional<glm::vec2> {
        // Paths start below the scene's root ("Canvas/InGameUI/HintButton").
        for (SceneObject* root : engine->GetScene().Roots())
            if (SceneObject* o = root->FindPath(path))
                for (const UiNode& n : engine->Ui().Relayout())
                    if (n.object == o) return n.rect.Center();
        engine->GetLog().Warning("scripted input: no UI element \"" + path + "\" on the screen");
        return std::nullopt;
    });
    backends_.StartInput(*engine_, cl_, std::move(script));

    step("input");
    FrameOverlay::Install(*engine_);
    engine_->LoadMainScene("scenes/Main");
    step("main scene");
    if (cl_.level) {
        if (AllLevelsManager* lv = Levels()) lv->SetCurLevelIdx(*cl_.level);
    }
    step("level");
    return {};
}

// The managers are looked up once and kept while they live (the run asks for them every frame).
template <class T>
T* GameRunner::Cached(Ref<T>& kept) const {
    // A kept object can still be reachable after it was destroyed in the scene, hence the second
    // test. A failed search leaves kept empty, so the next call searches again.
    if (T* t = kept.Get(); t && !t->IsDestroyed()) return t;
    T* found = engine_->GetScene().FindObjectOfType<T>(true);
    kept = found;
    return found;
}
GameStateManager* GameRunner::GameState() const {
    return Cached(gameState_);
}
InGameManager* GameRunner::InGame() const {
    return Cached(inGame_);
}
AllLevelsManager* GameRunner::Levels() const {
    return Cached(levels_);
}

Status GameRunner::SaveScreenshot(const std::string& file) {
    return backends_.SaveScreenshot(*engine_, file);
}

// Marked done even when saving fails, so a bad path is tried and logged once and not again in
// every frame; ok holds the result for later.
void GameRunner::Take(Screenshot& shot) {
    shot.ok = SaveScreenshot(shot.file).ok();
    shot.takenAt = engine_->GetScene().GetTime().time;
    shot.done = true;
}

void GameRunner::TakeDueScreenshots() {
    const double now = engine_->GetScene().GetTime().time;
    for (auto& s : shots_)
        if (!s.done && s.at >= 0.0 && now + 1e-9 >= s.at) Take(s);
    if (engine_->GetInput().GetKeyDown(DebugKeyFor(DebugAction::Screenshot))) {
        fs::path p =
            fs::path(engine_->Options().userDir) / ("screenshot-" + std::to_string(++f12Count_) + ".png");
        (void)SaveScreenshot(p.string());  // logged
    }
}

int GameRunner::RunWindowed() {
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    for (;;) {
        Uint64 now = SDL_GetPerformanceCounter();
        // Measured from the start of the previous frame, so it covers that frame's presenting and
        // waiting too.
        float dt = static_cast<float>(static_cast<double>(now - last) / freq);
        last = now;
        Frame(dt);
        // Asked after the frame, so a windowed run draws at least one frame even with --frames 0.
        const bool stop = ShouldStop();
        // Screenshots read the finished frame before it is presented.
        if (stop) TakeRemainingScreenshots();
        if (RenderWindow* w = backends_.Window()) w->Present();
        if (stop) break;
        // Keep to the target frame rate when the display does not pace us.
        const int frameRate = engine_->Settings().targetFrameRate;
        const int target = frameRate > 0 ? frameRate : 60;
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
        const double budget = 1.0 / target;
        // At 60 frames a second the budget is 16.67 ms; if 4 ms are spent the wait is 12 ms, as
        // the cast drops the fraction. When presenting has already waited for the display, the
        // budget is used up and there is no delay.
        if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
    }
    engine_->FlushSavedState();
    return 0;
}

// Returns world-space points, one list per stroke. A missing manager or hinter gives an empty
// result, unset points are skipped, and a line left with no points is dropped, so callers get no
// empty stroke.
std::vector<std::vector<glm::vec3>> GameRunner::SolutionLines() const {
    std::vector<std::vector<glm::vec3>> lines;
    InGameManager* ig = InGame();
    if (!ig || !ig->LvlMgr) return lines;
    LevelHinter* hinter = ig->LvlMgr->GameObject().GetComponentInChildren<LevelHinter>(true);
    if (!hinter) return lines;
    // A rope level's solution is every ready line in order; a rod level's its first.
    std::vector<HintDrawer*> drawers;
    if (IsRopeLevel()) {
        for (HintDrawer* d : hinter->GameObject().GetComponentsInChildren<HintDrawer>(true))
            if (d->HintReady) drawers.push_back(d);
    } else if (HintDrawer* first = hinter->FirstReadyLine()) {
        drawers.push_back(first);
    }
    for (HintDrawer* d : drawers) {
        std::vector<glm::vec3> points;
        for (const auto& ref : d->HintPoints)
            if (ref) points.push_back(ref->GetTransform().Position());
        if (!points.empty()) lines.push_back(std::move(points));
    }
    return lines;
}

bool GameRunner::IsRopeLevel() const {
    InGameManager* ig = InGame();
    return ig && ig->RGOM && ig->RGOM->CurDrawRope;
}

// Gives the earliest time for the next scripted event, which is the coming frame at the soonest.
// If the last stroke ends at 3.0 s and the clock is at 2.0 s, the answer is 3.25 s. A negative
// scriptedUntil_ means nothing has been scheduled yet.
double GameRunner::NextScriptTime() const {
    // Strokes follow each other with a short pause, as a finger lifts and comes down again.
    constexpr double kPause = 0.25;
    const double now = engine_->GetScene().GetTime().unscaledTime + cl_.dt;
    return scriptedUntil_ < 0.0 ? now : std::max(now, scriptedUntil_ + kPause);
}

// Queues a press at the first point, a move for each later one and a release one frame step after
// the last. Points keep their world position, flattened to z = 0, and the handler set in Setup can
// map them to the screen.
void GameRunner::ScriptStroke(const std::vector<glm::vec3>& points) {
    if (points.empty()) return;
    // A finger's pace: about 6 world units a second, at least one frame per point.
    constexpr double kSpeed = 6.0;
    double t = NextScriptTime();
    glm::vec3 prev = points.front();
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec3 p = points[i];
        ScriptedEvent e;
        e.hasPosition = e.hasWorld = true;
        e.world = glm::vec3(p.x, p.y, 0.0f);
        e.kind = i == 0 ? ScriptedEvent::Kind::PointerDown : ScriptedEvent::Kind::PointerMove;
        // Points 3 units apart take 0.5 s. Points 0.03 apart would take 0.005 s, which is raised
        // to one step of dt so that moves do not fall into the same step.
        if (i > 0) t += std::max(static_cast<double>(cl_.dt), glm::distance(prev, p) / kSpeed);
        e.t = t;
        prev = p;
        script_->Add(e);
    }
    ScriptedEvent up;
    up.kind = ScriptedEvent::Kind::PointerUp;
    up.t = t + cl_.dt;
    script_->Add(up);
    // Moving this mark on is what makes the next stroke or invoke queue behind this one.
    scriptedUntil_ = up.t;
}

void GameRunner::ScriptInvoke(const std::string& operation) {
    ScriptedEvent e;
    e.kind = ScriptedEvent::Kind::Invoke;
    e.invoke = operation;
    e.t = NextScriptTime();
    script_->Add(e);
    scriptedUntil_ = e.t;
}

// Strokes and the final button press queue up through scriptedUntil_, so the calls must be made in
// playing order. On a rope level the press comes a pause after the last release.
bool GameRunner::ScheduleSolution() {
    const auto lines = SolutionLines();
    if (lines.empty()) {
        engine_->GetLog().Warning("--play-solution: the level has no ready hint line");
        return false;
    }
    for (const auto& line : lines) ScriptStroke(line);
    if (IsRopeLevel()) ScriptInvoke("OnGoButtonPressed");
    return true;
}

// The order inside matters: screenshots read the frame just drawn, so they come before it is ended
// here or presented by RunWindowed. The frame count goes up before the report observes the frame
// and before ShouldStop compares it with the limit.
void GameRunner::Frame(float dt) {
    // The audio device opens once the first frame is out: sounds asked for before wait for it.
    if (frames_ == 1) backends_.OpenAudioDevice(*engine_);
    const auto t0 = std::chrono::steady_clock::now();
    engine_->Frame(dt);
    // --verbose tells how long each set-up step and the first frame took (timings would make the
    // logs of equal runs differ, so only when asked).
    if (frames_ == 0 && cl_.verbose) {
        setupSteps_.emplace_back(
            "first frame",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        std::string line = "start-up:";
        for (const auto& [what, ms] : setupSteps_) {
            char buf[64];
            std::snprintf(buf, sizeof buf, " %s %.1f ms,", what, ms);
            line += buf;
        }
        // Drops the comma after the last entry; the list holds at least the first frame, added
        // just above.
        line.pop_back();
        engine_->GetLog().Debug(line);
    }
    if (cl_.playSolution && !solutionScheduled_) {
        InGameManager* ig = InGame();
        if (ig && ig->GetInGameState() == InGameState::InGameDrawing) {
            // Set before scheduling, so a level without hint lines gives its warning once. Waiting
            // for the drawing state keeps the stroke from starting before the level accepts one.
            solutionScheduled_ = true;
            ScheduleSolution();
        }
    }
    TakeDueScreenshots();
    // A headless run with video never presents: end its frame here so the driver does not queue them.
    if (RenderWindow* w = backends_.Window(); w && cl_.headless) w->EndFrame();
    ++frames_;
    // wonSeen_ stays set once the state was seen, so leaving LevelComplete later does not undo the
    // win.
    if (GameStateManager* gs = GameState())
        if (gs->GetGameState() == rc::GameState::LevelComplete) wonSeen_ = true;
    report_.Observe(*this);
}

// The conditions are independent and the first one met ends the run. Seconds are counted on the
// unscaled clock, while screenshot times use the scaled game clock, so the two drift apart when
// the time scale is not 1.
bool GameRunner::ShouldStop() const {
    if (cl_.untilWon && wonSeen_) return true;
    if (cl_.frames && frames_ >= *cl_.frames) return true;
    if (cl_.seconds && engine_->GetScene().GetTime().unscaledTime + 1e-9 >= *cl_.seconds) return true;
    if (engine_->GetInput().QuitRequested()) return true;
    return false;
}

// The ten-second default also caps a run with --until-won. The stop test comes before each frame
// here, so --frames 0 runs none.
void GameRunner::RunHeadless() {
    // Without a limit a headless run stops after ten seconds.
    if (!cl_.frames && !cl_.seconds) cl_.seconds = 10.0;
    while (!ShouldStop()) Frame(cl_.dt);
    TakeRemainingScreenshots();
}

void GameRunner::TakeRemainingScreenshots() {
    for (auto& sh : shots_) {
        if (sh.done) continue;
        // Tells a shot whose time lay beyond the end of the run from one that was meant for the
        // end.
        sh.afterEnd = sh.at >= 0.0;  // its time never came
        Take(sh);
    }
}

// The report draws on what Observe gathered at the end of each Frame.
nlohmann::ordered_json GameRunner::Report() const {
    return report_.ToJson(*this);
}

}  // namespace rc
