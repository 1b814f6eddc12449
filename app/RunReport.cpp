/*
 * Collects a snapshot of the run into one JSON object and writes finished text to disk. ToJson
 * reads the live engine, scene and managers through the runner, then adds the rounds gathered by
 * earlier Observe calls, so it needs a runner whose engine exists. Parts of the game that are
 * absent become default values, empty lists or left-out keys instead of failing the report.
 * WriteFile is independent of that state and takes text the caller has already serialised.
 */
#include "app/RunReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/GameRunner.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "game/settings/SettingsManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/ui/TextLabel.h"

namespace rc {

nlohmann::ordered_json RunReport::ToJson(const GameRunner& runner) const {
    nlohmann::ordered_json r;
    Engine& engine = runner.GetEngine();
    GameStateManager* gs = runner.GameState();
    InGameManager* ig = runner.InGame();
    AllLevelsManager* lv = runner.Levels();
    // Without the managers the keys remain, with "Unknown" or -1 as their values.
    r["gameState"] = gs ? GameStateName(gs->GetGameState()) : "Unknown";
    r["inGameState"] = ig ? InGameStateName(ig->GetInGameState()) : "Unknown";
    r["levelIndex"] = lv ? lv->GetCurLevelIdx() : -1;
    std::string hud;
    if (gs && gs->RGOM && gs->RGOM->LevelText) hud = gs->RGOM->LevelText->Text;
    r["hudText"] = hud;
    const Time& t = engine.GetScene().GetTime();
    r["timeScale"] = t.timeScale;
    r["frames"] = runner.Frames();
    r["gameTime"] = t.time;
    r["unscaledTime"] = t.unscaledTime;
    r["sceneObjects"] = engine.GetScene().ObjectCount();
    r["analytics"] = engine.Analytics().SentThisRun();
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    for (const auto& l : engine.GetLog().Lines())
        log.push_back({{"level", Log::LevelName(l.level)}, {"text", l.text}});
    r["log"] = log;
    // The key is present only when screenshots were asked for.
    if (!runner.Screenshots().empty()) {
        nlohmann::ordered_json shots = nlohmann::ordered_json::array();
        for (const auto& sh : runner.Screenshots()) {
            nlohmann::ordered_json j = {{"file", sh.file}, {"at", sh.at}, {"written", sh.ok}};
            // Null until the shot is taken, so the negative start value does not reach the report.
            j["takenAt"] = sh.done ? nlohmann::ordered_json(sh.takenAt) : nlohmann::ordered_json(nullptr);
            j["afterEnd"] = sh.afterEnd;
            shots.push_back(j);
        }
        r["screenshots"] = shots;
    }
    r["sounds"] = engine.Audio().PlayCounts();
    // Starts as an object so that a run without haptics gives {} and not null.
    nlohmann::ordered_json haptics = nlohmann::ordered_json::object();
    for (const auto& [type, count] : engine.GetHaptics().DeliveredCounts())
        haptics[HapticTypeName(type)] = count;
    r["haptics"] = haptics;
    // The key is left out when the scene has no settings manager.
    if (const SettingsManager* sm = engine.GetScene().FindObjectOfType<SettingsManager>(true))
        r["settings"] = {{"music", !SettingsManager::IsOff(sm->MusicVolume)},
                         {"sfx", !SettingsManager::IsOff(sm->SFXVolume)},
                         {"vibrate", sm->Vibrate}};
    // The screen in pixels (y up) and the current level's solution strokes on it, for drivers that
    // touch the screen (the browser test).
    const glm::vec2 screen = engine.ScreenSize();
    r["screen"] = {{"width", screen.x}, {"height", screen.y}};
    nlohmann::ordered_json solution = nlohmann::ordered_json::array();
    // Without a main camera nothing can be projected, and the list stays empty.
    if (Camera* cam = engine.MainCamera())
        for (const auto& line : runner.SolutionLines()) {
            nlohmann::ordered_json points = nlohmann::ordered_json::array();
            for (const glm::vec3& p : line) {
                // The hint's own depth is replaced by 0, so strokes are projected from the z = 0
                // plane.
                const glm::vec3 s = cam->WorldToScreenPoint(glm::vec3(p.x, p.y, 0.0f));
                points.push_back({s.x, s.y});
            }
            solution.push_back(points);
        }
    r["solutionOnScreen"] = solution;
    r["roundsPlayed"] = rounds_.RoundsPlayed();
    r["rounds"] = rounds_.ToJson();
    return r;
}

// Opening with "wb" empties an existing file and keeps line ends as they are in the text.
Status RunReport::WriteFile(const std::string& file, const std::string& text) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return Fail(std::strerror(errno));
    Status written;
    // The text may still sit in the stream's buffer after fwrite. Flushing here brings out errors
    // such as a full disk while errno still holds the reason.
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0)
        written = Fail(std::strerror(errno));
    // The file is closed even after a failed write, but a close error is reported only if nothing
    // failed earlier, so the first reason is kept.
    if (std::fclose(f) != 0 && written) written = Fail(std::strerror(errno));
    return written;
}

}  // namespace rc
