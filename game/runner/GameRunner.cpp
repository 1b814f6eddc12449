/*
 * Runs the game from a command line. Setup builds the engine, the input backend and, where needed,
 * video, then loads the main scene; the other instance methods use the engine unchecked, so it
 * must succeed first. RunWindowed and RunHeadless both repeat Frame until ShouldStop, the first
 * with measured time and the second with the fixed cl_.dt. Frame advances the engine, then handles
 * the scripted solution, due screenshots, the win flag and the hooks. Screenshots still open at
 * the end are taken before the loop's caller gets control back, and Report sums up the state at
 * the moment it is called.
 */
#include "game/runner/GameRunner.h"

#include "game/runner/FrameOverlay.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "game/hints/LevelHinter.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/core/Log.h"
#include "platform/feedback/GamepadHapticsBackend.h"
#include "platform/input/CompositeInput.h"
#include "platform/input/SdlInput.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderWindow.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/DataError.h"
#include "platform/ui/TextLabel.h"

namespace rc {

namespace fs = std::filesystem;

GameRunner::GameRunner(CommandLine cl) : cl_(std::move(cl)) {}
// The engine holds the renderer and the input device, which depend on the window, so it goes first
// and SDL last. A Setup that failed halfway is covered too: resetting an empty pointer does
// nothing, and SDL_Quit runs only after a successful SDL_Init.
GameRunner::~GameRunner() {
    engine_.reset();
    window_.reset();
    if (sdlStarted_) SDL_Quit();
}

std::string GameRunner::DefaultDataDir() {
    if (char* base = SDL_GetBasePath()) {
        fs::path p = fs::path(base) / ".." / "assets";
        SDL_free(base);
        // The error_code overloads report failure without throwing, so an unreadable path ends in
        // the fallback, which is relative to the working directory.
        std::error_code ec;
        if (fs::is_directory(p, ec)) return fs::weakly_canonical(p, ec).string();
    }
    return "assets";
}

std::string GameRunner::DefaultUserDir() {
    if (char* pref = SDL_GetPrefPath("rollcup", "rollcup")) {
        // Copied before the free, since SDL hands over a buffer that the caller must release.
        std::string s = pref;
        SDL_free(pref);
        return s;
    }
    return "user";
}

// Every failure to open or parse leaves as a DataError carrying the file name, not as a JSON
// library exception.
std::vector<ScriptedEvent> GameRunner::ReadInputFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DataError(file, "", "cannot open the input script");
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(ss.str());
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors and numbers out of range (1e400) alike.
        throw DataError(file, "", std::string("invalid JSON: ") + e.what());
    }
    return ScriptedInput::Parse(doc, file);
}

bool GameRunner::Setup(std::string& error) {
    EngineOptions eo;
    eo.dataDir = cl_.dataDir.empty() ? DefaultDataDir() : cl_.dataDir;
    eo.userDir = cl_.userDir.empty() ? DefaultUserDir() : cl_.userDir;
    eo.seed = cl_.seed;
    eo.headless = cl_.headless;
    // A run at a chosen level is a one-off: the player's progress, settings and analytics stay as they were.
    eo.saveState = !cl_.level;
    eo.screenSize = glm::vec2(static_cast<float>(cl_.width), static_cast<float>(cl_.height));
    std::error_code ec;
    if (!fs::is_directory(eo.dataDir, ec)) {
        error = "asset folder " + eo.dataDir.string() + " does not exist (use --data DIR)";
        return false;
    }
    // The folder is tested first because create_directories also returns false when there was
    // nothing to create.
    if (!fs::is_directory(eo.userDir, ec) && !fs::create_directories(eo.userDir, ec)) {
        error = "cannot create the user folder " + eo.userDir.string() + ": " + ec.message();
        return false;
    }

    std::vector<ScriptedEvent> events;
    if (!cl_.inputFile.empty()) {
        // Opened just to test it: a missing script becomes an ordinary set-up error here, while
        // ReadInputFile would throw. Bad content still throws.
        if (!std::ifstream(cl_.inputFile, std::ios::binary)) {
            error = cl_.inputFile + ": cannot open the input script";
            return false;
        }
        events = ReadInputFile(cl_.inputFile);
    }

    // Files and times pair up by position. With three files and the times 1.5 and 3, the third
    // gets -1, which means "at the end of the run".
    for (size_t i = 0; i < cl_.screenshots.size(); ++i)
        shots_.push_back({.file = cl_.screenshots[i], .at = i < cl_.screenshotAt.size() ? cl_.screenshotAt[i] : -1.0});

    engine_ = std::make_unique<Engine>(eo);
    auto script = std::make_unique<ScriptedInput>(std::move(events));
    // Kept because ownership moves into the input backend below, while ScheduleSolution still has
    // to add events later. The pointer is good only as long as that backend lives.
    script_ = script.get();
    Engine* engine = engine_.get();
    // A headless run needs video only for requested screenshots; otherwise window_ stays null and
    // the code that uses it has to test for that.
    if ((!cl_.headless || !shots_.empty()) && !SetupVideo(error)) return false;
    // The camera is looked up at each call, as no scene is loaded yet. Without one, the world x
    // and y pass through as the screen position.
    script_->SetWorldToScreen([engine](const glm::vec3& w) {
        Camera* cam = engine->MainCamera();
        return cam ? glm::vec2(cam->WorldToScreenPoint(w)) : glm::vec2(w);
    });
    // An unknown operation name is logged and the run carries on.
    script_->SetInvokeHandler([engine](const std::string& op) {
        if (!engine->InvokeOperation(op)) Log::Warning("scripted input: no component has the operation \"" + op + "\"");
    });
    // With a visible window the real devices and the script both feed the game; a headless run
    // listens to the script alone, which keeps local input out of it.
    if (window_ && !cl_.headless) {
        auto composite = std::make_unique<CompositeInput>();
        auto device = std::make_unique<SdlInput>(window_->Window());
        device->onEvent = [engine](const SDL_Event& e) {
            // Phones may end a backgrounded app without notice: save on the way out.
            if (e.type == SDL_APP_WILLENTERBACKGROUND || e.type == SDL_APP_TERMINATING) engine->Prefs().Save();
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                engine->SetScreenSize(glm::vec2(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)));
        };
        composite->Add(std::move(device));
        composite->Add(std::move(script));
        engine_->GetInput().SetBackend(std::move(composite));
    } else {
        engine_->GetInput().SetBackend(std::move(script));
    }

    // Attached before the first frame, so the observer misses none.
    rounds_.Attach(*this);
    FrameOverlay::Install(*engine_);
    engine_->LoadMainScene("scenes/Main");
    // Must follow the scene load, because Levels() searches the scene. If no level manager is
    // found, the option has no effect.
    if (cl_.level) {
        if (AllLevelsManager* lv = Levels()) lv->SetCurLevelIdx(*cl_.level);
    }
    return true;
}

// These three search the scene on each call and keep nothing, so the result follows scene changes.
// It may be null, and callers test it.
GameStateManager* GameRunner::GameState() const { return engine_->GetScene().FindObjectOfType<GameStateManager>(true); }
InGameManager* GameRunner::InGame() const { return engine_->GetScene().FindObjectOfType<InGameManager>(true); }
AllLevelsManager* GameRunner::Levels() const { return engine_->GetScene().FindObjectOfType<AllLevelsManager>(true); }

// Brings up SDL, the window, the renderer and then sound, each needing the one before. On failure
// it leaves what was already started to the destructor.
bool GameRunner::SetupVideo(std::string& error) {
    // Has to come before SDL_Init, which reads the variable. The final 0 means a driver already
    // set in the environment is kept.
    if (cl_.headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Uint32 flags = SDL_INIT_VIDEO;
    if (!cl_.headless) flags |= SDL_INIT_GAMECONTROLLER;
    if (SDL_Init(flags) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    // Set straight after success, so that the early returns below still end in SDL_Quit.
    sdlStarted_ = true;
    // With no screen to reach, SDL quietly falls back to its offscreen driver and the game would
    // run unseen for ever; that is only wanted when asked for by name.
    if (!cl_.headless && RenderWindow::FellBackToOffscreen()) {
        error = "no display found (the video system could reach no screen); use --headless to run "
                "without one, or set SDL_VIDEODRIVER=offscreen to draw unseen on purpose";
        return false;
    }
    RenderWindowOptions wo;
    wo.width = cl_.width;
    wo.height = cl_.height;
    wo.hidden = cl_.headless;
    wo.offscreen = cl_.headless;
    wo.fullscreen = cl_.fullscreen;
    // Headless frames advance by a fixed step, so waiting for a display would only slow them down.
    wo.vsync = !cl_.headless;
    std::string why;
    window_ = RenderWindow::Create(wo, &why);
    if (!window_) {
        error = "cannot open a window with OpenGL: " + why;
        return false;
    }
    // Comes after the window, whose OpenGL context the renderer works in.
    auto gl = std::make_unique<GlRenderer>(window_->IsEs());
    if (!gl->Init(&why)) {
        error = "cannot start the renderer: " + why;
        return false;
    }
    engine_->SetRenderer(std::move(gl));
    // The window's actual size replaces the requested one, which fullscreen or the window system
    // may not have honoured.
    glm::ivec2 ws = window_->WindowSize();
    engine_->SetScreenSize(glm::vec2(ws));
    if (!cl_.headless) {
        // Started apart from video so that a machine without a sound device gets a warning and a
        // silent game, not a failed set-up.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            if (auto audio = SdlMixerAudio::Open(engine_->Options().dataDir)) engine_->SetAudio(std::move(audio));
        } else {
            Log::Warning(std::string("no sound device: ") + SDL_GetError());
        }
        engine_->GetHaptics().SetBackend(std::make_shared<GamepadHapticsBackend>());
    }
    return true;
}

bool GameRunner::SaveScreenshot(const std::string& file) {
    if (!window_) {
        Log::Error("screenshot " + file + ": no renderer to read from (headless without video)");
        return false;
    }
    const bool ok = engine_->GetRenderer().SaveScreenshot(file);
    if (ok) Log::Info("screenshot written to " + file);
    else Log::Error("screenshot " + file + ": could not be written");
    return ok;
}

// Marked done even when the write failed, so a bad path is tried once and not again on every
// frame; ok keeps the result for the report.
void GameRunner::Take(Screenshot& shot) {
    shot.ok = SaveScreenshot(shot.file);
    shot.takenAt = engine_->GetScene().GetTime().time;
    shot.done = true;
}

void GameRunner::TakeDueScreenshots() {
    // The small margin absorbs rounding in the summed clock: a shot due at 0.5 is taken when the
    // clock reads 0.4999999999, not a frame later. Shots with a time of -1 are left for the end.
    const double now = engine_->GetScene().GetTime().time;
    for (auto& s : shots_)
        if (!s.done && s.at >= 0.0 && now + 1e-9 >= s.at) Take(s);
    if (engine_->GetInput().GetKeyDown(Key::F12)) {
        // Counted from 1 in each run, so files of an earlier run can be overwritten. These shots
        // are not in shots_ and do not appear in the report.
        fs::path p = fs::path(engine_->Options().userDir) / ("screenshot-" + std::to_string(++f12Count_) + ".png");
        SaveScreenshot(p.string());
    }
}

int GameRunner::RunWindowed() {
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    for (;;) {
        Uint64 now = SDL_GetPerformanceCounter();
        float dt = static_cast<float>(static_cast<double>(now - last) / freq);
        // Measuring from one frame start to the next puts drawing, presenting and the delay below
        // into the following frame's dt, so no time is lost.
        last = now;
        Frame(dt);
        // Asked once and remembered, so the last frame is still captured and presented before the
        // loop ends.
        const bool stop = ShouldStop();
        // Screenshots read the finished frame before it is presented.
        if (stop) TakeRemainingScreenshots();
        if (window_) window_->Present();
        if (stop) break;
        // Keep to the target frame rate when the display does not pace us.
        const int target = engine_->targetFrameRate > 0 ? engine_->targetFrameRate : 60;
        // Includes Present, so a wait for the display counts. At 60 frames a second the budget is
        // 16.67 ms; after 10 ms of work the remaining 6.67 is cut to a 6 ms delay.
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
        const double budget = 1.0 / target;
        if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
    }
    engine_->Prefs().Save();
    return 0;
}

// Turns the first ready hint line into a scripted stroke: pointer down on its first point, a move
// to each further one, then up. The events are queued all at once with future times and play out
// over the following frames.
bool GameRunner::ScheduleSolution() {
    InGameManager* ig = InGame();
    if (!ig || !ig->LvlMgr) return false;
    LevelHinter* hinter = ig->LvlMgr->GameObject().GetComponentInChildren<LevelHinter>(true);
    HintDrawer* line = hinter ? hinter->FirstReadyLine() : nullptr;
    if (!line || line->HintPoints.empty()) {
        Log::Warning("--play-solution: the level has no ready hint line");
        return false;
    }
    // A finger's pace: about 6 world units a second, at least one frame per point.
    constexpr double kSpeed = 6.0;
    // On the unscaled clock, so slow motion does not stretch the stroke, and one step ahead, so
    // that the press lies in a coming frame.
    double t = engine_->GetScene().GetTime().unscaledTime + cl_.dt;
    glm::vec3 prev{};
    bool first = true;
    for (const auto& ref : line->HintPoints) {
        if (!ref) continue;
        glm::vec3 p = ref->GetTransform().Position();
        ScriptedEvent e;
        // Points are given in world space with z set to 0; the converter installed in Setup maps
        // them to the screen.
        e.hasPosition = e.hasWorld = true;
        e.world = glm::vec3(p.x, p.y, 0.0f);
        if (first) {
            e.kind = ScriptedEvent::Kind::PointerDown;
            first = false;
        } else {
            e.kind = ScriptedEvent::Kind::PointerMove;
            // Points 0.3 apart are 0.05 s apart in time. For 0.06 the speed gives 0.01 s, which a
            // dt of 1/60 raises to 0.0167.
            t += std::max(static_cast<double>(cl_.dt), glm::distance(prev, p) / kSpeed);
        }
        e.t = t;
        prev = p;
        script_->Add(e);
    }
    ScriptedEvent up;
    up.kind = ScriptedEvent::Kind::PointerUp;
    // One step after the last move, so the stroke reaches its end point before the release.
    up.t = t + cl_.dt;
    script_->Add(up);
    return true;
}

void GameRunner::Frame(float dt) {
    engine_->Frame(dt);
    // Looked at after the engine's frame, when the drawing state is current. The flag is set
    // before the call and the result ignored, so a level without a ready line is tried once only.
    if (cl_.playSolution && !solutionScheduled_) {
        InGameManager* ig = InGame();
        if (ig && ig->GetInGameState() == InGameState::InGameDrawing) {
            solutionScheduled_ = true;
            ScheduleSolution();
        }
    }
    TakeDueScreenshots();
    // A headless run with video never presents: end its frame here so the driver does not queue them.
    if (window_ && cl_.headless) window_->EndFrame();
    ++frames_;
    // Latched, so --until-won still works if the game leaves this state again before anyone asks.
    if (GameStateManager* gs = GameState())
        if (gs->GetGameState() == rc::GameState::LevelComplete) wonSeen_ = true;
    // Hooks run last and see the new frame count and win flag.
    for (auto& h : frameHooks) h(*this);
}

bool GameRunner::ShouldStop() const {
    if (cl_.untilWon && wonSeen_) return true;
    if (cl_.frames && frames_ >= *cl_.frames) return true;
    // Unscaled time, so changes of the time scale do not alter the length of the run; the margin
    // keeps rounding from adding a frame.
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

// Takes shots without a time and those the run was too short for; afterEnd tells the two apart in
// the report.
void GameRunner::TakeRemainingScreenshots() {
    for (auto& sh : shots_) {
        if (sh.done) continue;
        sh.afterEnd = sh.at >= 0.0;  // its time never came
        Take(sh);
    }
}

// Works with any manager missing: states read "Unknown", the level index is -1 and the HUD text is
// empty. The ordered JSON type keeps keys in the order they are added.
nlohmann::ordered_json GameRunner::Report() const {
    nlohmann::ordered_json r;
    GameStateManager* gs = GameState();
    InGameManager* ig = InGame();
    AllLevelsManager* lv = Levels();
    r["gameState"] = gs ? GameStateName(gs->GetGameState()) : "Unknown";
    r["inGameState"] = ig ? InGameStateName(ig->GetInGameState()) : "Unknown";
    r["levelIndex"] = lv ? lv->GetCurLevelIdx() : -1;
    std::string hud;
    if (gs && gs->RGOM && gs->RGOM->LevelText) hud = gs->RGOM->LevelText->Text;
    r["hudText"] = hud;
    const Time& t = engine_->GetScene().GetTime();
    r["timeScale"] = t.timeScale;
    r["frames"] = frames_;
    r["gameTime"] = t.time;
    r["unscaledTime"] = t.unscaledTime;
    r["sceneObjects"] = engine_->GetScene().ObjectCount();
    r["analytics"] = engine_->Analytics().SentThisRun();
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    for (const auto& l : Log::Lines()) log.push_back({{"level", Log::LevelName(l.level)}, {"text", l.text}});
    r["log"] = log;
    if (!shots_.empty()) {
        nlohmann::ordered_json shots = nlohmann::ordered_json::array();
        for (const auto& sh : shots_) {
            nlohmann::ordered_json j = {{"file", sh.file}, {"at", sh.at}, {"written", sh.ok}};
            // Null marks a shot not taken yet, as 0 would be a valid game time.
            j["takenAt"] = sh.done ? nlohmann::ordered_json(sh.takenAt) : nlohmann::ordered_json(nullptr);
            j["afterEnd"] = sh.afterEnd;
            shots.push_back(j);
        }
        r["screenshots"] = shots;
    }
    // Last, so extra sections follow the built-in ones and can see them.
    for (const auto& w : reportWriters) w(r);
    return r;
}

}  // namespace rc
