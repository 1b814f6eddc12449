#include "game/runner/GameRunner.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/core/Log.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Camera.h"
#include "platform/scene/DataError.h"
#include "platform/ui/TextLabel.h"

namespace rc {

namespace fs = std::filesystem;

GameRunner::GameRunner(CommandLine cl) : cl_(std::move(cl)) {}
GameRunner::~GameRunner() = default;

std::string GameRunner::DefaultDataDir() {
    if (char* base = SDL_GetBasePath()) {
        fs::path p = fs::path(base) / ".." / "assets";
        SDL_free(base);
        std::error_code ec;
        if (fs::is_directory(p, ec)) return fs::weakly_canonical(p, ec).string();
    }
    return "assets";
}

std::string GameRunner::DefaultUserDir() {
    if (char* pref = SDL_GetPrefPath("rollcup", "rollcup")) {
        std::string s = pref;
        SDL_free(pref);
        return s;
    }
    return "user";
}

bool GameRunner::Setup(std::string& error) {
    EngineOptions eo;
    eo.dataDir = cl_.dataDir.empty() ? DefaultDataDir() : cl_.dataDir;
    eo.userDir = cl_.userDir.empty() ? DefaultUserDir() : cl_.userDir;
    eo.seed = cl_.seed;
    eo.headless = cl_.headless;
    eo.screenSize = glm::vec2(static_cast<float>(cl_.width), static_cast<float>(cl_.height));
    std::error_code ec;
    if (!fs::is_directory(eo.dataDir, ec)) {
        error = "asset folder " + eo.dataDir.string() + " does not exist (use --data DIR)";
        return false;
    }
    if (!fs::is_directory(eo.userDir, ec) && !fs::create_directories(eo.userDir, ec)) {
        error = "cannot create the user folder " + eo.userDir.string() + ": " + ec.message();
        return false;
    }

    std::vector<ScriptedEvent> events;
    if (!cl_.inputFile.empty()) {
        std::ifstream in(cl_.inputFile, std::ios::binary);
        if (!in) {
            error = cl_.inputFile + ": cannot open the input script";
            return false;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        nlohmann::json doc;
        try {
            doc = nlohmann::json::parse(ss.str());
        } catch (const nlohmann::json::parse_error& e) {
            throw DataError(cl_.inputFile, "", std::string("invalid JSON: ") + e.what());
        }
        events = ScriptedInput::Parse(doc, cl_.inputFile);
    }

    engine_ = std::make_unique<Engine>(eo);
    auto script = std::make_unique<ScriptedInput>(std::move(events));
    script_ = script.get();
    Engine* engine = engine_.get();
    script_->SetWorldToScreen([engine](const glm::vec3& w) {
        Camera* cam = engine->MainCamera();
        return cam ? glm::vec2(cam->WorldToScreenPoint(w)) : glm::vec2(w);
    });
    script_->SetInvokeHandler([engine](const std::string& op) {
        if (!engine->InvokeOperation(op)) Log::Warning("scripted input: no component has the operation \"" + op + "\"");
    });
    engine_->GetInput().SetBackend(std::move(script));

    engine_->LoadMainScene("scenes/Main");
    if (cl_.level) {
        if (AllLevelsManager* lv = Levels()) lv->SetCurLevelIdx(*cl_.level);
    }
    return true;
}

GameStateManager* GameRunner::GameState() const { return engine_->GetScene().FindObjectOfType<GameStateManager>(true); }
InGameManager* GameRunner::InGame() const { return engine_->GetScene().FindObjectOfType<InGameManager>(true); }
AllLevelsManager* GameRunner::Levels() const { return engine_->GetScene().FindObjectOfType<AllLevelsManager>(true); }

void GameRunner::Frame(float dt) {
    engine_->Frame(dt);
    ++frames_;
    if (GameStateManager* gs = GameState())
        if (gs->GetGameState() == rc::GameState::LevelComplete) wonSeen_ = true;
    for (auto& h : frameHooks) h(*this);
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
}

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
    r["analytics"] = engine_->Analytics().SentThisRun();
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    for (const auto& l : Log::Lines()) log.push_back({{"level", Log::LevelName(l.level)}, {"text", l.text}});
    r["log"] = log;
    for (const auto& w : reportWriters) w(r);
    return r;
}

}  // namespace rc
