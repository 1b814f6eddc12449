#include "app/GameRunner.h"

#include "app/FrameOverlay.h"

#include <SDL.h>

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
#include "game/hints/LevelHinter.h"
#include "platform/core/Log.h"
#include "platform/input/DebugKeys.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderWindow.h"
#include "platform/scene/DataError.h"

namespace rc {

namespace fs = std::filesystem;

GameRunner::GameRunner(CommandLine cl) : cl_(std::move(cl)) {
    RegisterGameTypes();
}
GameRunner::~GameRunner() {
    engine_.reset();
    backends_.CloseWindow();
}

Status GameRunner::Setup() {
    EngineOptions eo;
    eo.dataDir = cl_.dataDir.empty() ? Backends::DefaultDataDir() : cl_.dataDir;
    eo.userDir = cl_.userDir.empty() ? Backends::DefaultUserDir() : cl_.userDir;
    eo.seed = cl_.seed;
    eo.headless = cl_.headless;
    // A run at a chosen level is a one-off: the player's progress, settings and analytics stay as they were.
    eo.saveState = !cl_.level;
    eo.screenSize = glm::vec2(static_cast<float>(cl_.width), static_cast<float>(cl_.height));
    std::error_code ec;
    if (!fs::is_directory(eo.dataDir, ec))
        return Fail("asset folder " + eo.dataDir.string() + " does not exist (use --data DIR)");
    if (!fs::is_directory(eo.userDir, ec) && !fs::create_directories(eo.userDir, ec))
        return Fail("cannot create the user folder " + eo.userDir.string() + ": " + ec.message());

    std::vector<ScriptedEvent> events;
    if (!cl_.inputFile.empty()) events = ScriptedInput::Load(cl_.inputFile);

    for (size_t i = 0; i < cl_.screenshots.size(); ++i)
        shots_.push_back(
            {.file = cl_.screenshots[i], .at = i < cl_.screenshotAt.size() ? cl_.screenshotAt[i] : -1.0});

    engine_ = std::make_unique<Engine>(eo);
    auto script = std::make_unique<ScriptedInput>(std::move(events));
    script_ = script.get();
    Engine* engine = engine_.get();
    if (!cl_.headless || !shots_.empty())
        if (Status video = backends_.StartVideo(*engine_, cl_); !video) return video;
    script_->SetWorldToScreen([engine](const glm::vec3& w) {
        Camera* cam = engine->MainCamera();
        return cam ? glm::vec2(cam->WorldToScreenPoint(w)) : glm::vec2(w);
    });
    script_->SetInvokeHandler([engine](const std::string& op) {
        if (!engine->InvokeOperation(op))
            Log::Warning("scripted input: no component has the operation \"" + op + "\"");
    });
    backends_.StartInput(*engine_, cl_, std::move(script));

    FrameOverlay::Install(*engine_);
    engine_->LoadMainScene("scenes/Main");
    if (cl_.level) {
        if (AllLevelsManager* lv = Levels()) lv->SetCurLevelIdx(*cl_.level);
    }
    return {};
}

GameStateManager* GameRunner::GameState() const {
    return engine_->GetScene().FindObjectOfType<GameStateManager>(true);
}
InGameManager* GameRunner::InGame() const {
    return engine_->GetScene().FindObjectOfType<InGameManager>(true);
}
AllLevelsManager* GameRunner::Levels() const {
    return engine_->GetScene().FindObjectOfType<AllLevelsManager>(true);
}

Status GameRunner::SaveScreenshot(const std::string& file) {
    return backends_.SaveScreenshot(*engine_, file);
}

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
        float dt = static_cast<float>(static_cast<double>(now - last) / freq);
        last = now;
        Frame(dt);
        const bool stop = ShouldStop();
        // Screenshots read the finished frame before it is presented.
        if (stop) TakeRemainingScreenshots();
        if (RenderWindow* w = backends_.Window()) w->Present();
        if (stop) break;
        // Keep to the target frame rate when the display does not pace us.
        const int target = engine_->targetFrameRate > 0 ? engine_->targetFrameRate : 60;
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
        const double budget = 1.0 / target;
        if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
    }
    engine_->Prefs().Save();
    return 0;
}

bool GameRunner::ScheduleSolution() {
    InGameManager* ig = InGame();
    if (!ig || !ig->LvlMgr) return false;
    LevelHinter* hinter = ig->LvlMgr->GameObject().GetComponentInChildren<LevelHinter>(true);
    // A rope level draws every ready line in order and then presses Go; a rod level its first.
    const bool ropes = ig->RGOM && ig->RGOM->CurDrawRope;
    std::vector<HintDrawer*> lines;
    if (hinter && ropes) {
        for (HintDrawer* d : hinter->GameObject().GetComponentsInChildren<HintDrawer>(true))
            if (d->HintReady && !d->HintPoints.empty()) lines.push_back(d);
    } else if (HintDrawer* first = hinter ? hinter->FirstReadyLine() : nullptr;
               first && !first->HintPoints.empty()) {
        lines.push_back(first);
    }
    if (lines.empty()) {
        Log::Warning("--play-solution: the level has no ready hint line");
        return false;
    }
    // A finger's pace: about 6 world units a second, at least one frame per point.
    constexpr double kSpeed = 6.0;
    // Between two ropes the finger rests a moment, long enough for the last rope's finish.
    constexpr double kPause = 0.25;
    double t = engine_->GetScene().GetTime().unscaledTime + cl_.dt;
    for (HintDrawer* line : lines) {
        glm::vec3 prev{};
        bool first = true;
        for (const auto& ref : line->HintPoints) {
            if (!ref) continue;
            glm::vec3 p = ref->GetTransform().Position();
            ScriptedEvent e;
            e.hasPosition = e.hasWorld = true;
            e.world = glm::vec3(p.x, p.y, 0.0f);
            if (first) {
                e.kind = ScriptedEvent::Kind::PointerDown;
                first = false;
            } else {
                e.kind = ScriptedEvent::Kind::PointerMove;
                t += std::max(static_cast<double>(cl_.dt), glm::distance(prev, p) / kSpeed);
            }
            e.t = t;
            prev = p;
            script_->Add(e);
        }
        ScriptedEvent up;
        up.kind = ScriptedEvent::Kind::PointerUp;
        up.t = t + cl_.dt;
        script_->Add(up);
        t = up.t + kPause;
    }
    if (ropes) {
        ScriptedEvent go;
        go.kind = ScriptedEvent::Kind::Invoke;
        go.invoke = "OnGoButtonPressed";
        go.t = t;
        script_->Add(go);
    }
    return true;
}

void GameRunner::Frame(float dt) {
    engine_->Frame(dt);
    if (cl_.playSolution && !solutionScheduled_) {
        InGameManager* ig = InGame();
        if (ig && ig->GetInGameState() == InGameState::InGameDrawing) {
            solutionScheduled_ = true;
            ScheduleSolution();
        }
    }
    TakeDueScreenshots();
    // A headless run with video never presents: end its frame here so the driver does not queue them.
    if (RenderWindow* w = backends_.Window(); w && cl_.headless) w->EndFrame();
    ++frames_;
    if (GameStateManager* gs = GameState())
        if (gs->GetGameState() == rc::GameState::LevelComplete) wonSeen_ = true;
    report_.Observe(*this);
}

bool GameRunner::ShouldStop() const {
    if (cl_.untilWon && wonSeen_) return true;
    if (cl_.frames && frames_ >= *cl_.frames) return true;
    if (cl_.seconds && engine_->GetScene().GetTime().unscaledTime + 1e-9 >= *cl_.seconds) return true;
    if (engine_->GetInput().QuitRequested()) return true;
    return false;
}

void GameRunner::RunHeadless() {
    // Without a limit a headless run stops after ten seconds.
    if (!cl_.frames && !cl_.seconds) cl_.seconds = 10.0;
    while (!ShouldStop()) Frame(cl_.dt);
    TakeRemainingScreenshots();
}

void GameRunner::TakeRemainingScreenshots() {
    for (auto& sh : shots_) {
        if (sh.done) continue;
        sh.afterEnd = sh.at >= 0.0;  // its time never came
        Take(sh);
    }
}

nlohmann::ordered_json GameRunner::Report() const {
    return report_.ToJson(*this);
}

}  // namespace rc
