#include "tools/leveltool/LevelTrial.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/GameRunner.h"
#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/scene/DataError.h"

namespace rc::leveltool {

namespace fs = std::filesystem;

namespace {

/// A fresh, empty user folder for one trial, removed when the trial ends.
class ScratchUserDir {
public:
    ScratchUserDir() {
        std::error_code ec;
        std::string tmpl = (fs::temp_directory_path(ec) / "rollcup-trial-XXXXXX").string();
        if (char* made = mkdtemp(tmpl.data())) path_ = made;
    }
    ~ScratchUserDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

CommandLine TrialCommandLine(const TrialSpec& spec, const std::string& userDir) {
    CommandLine cl;
    cl.headless = true;
    cl.dataDir = spec.dataDir;
    cl.userDir = userDir;
    cl.level = spec.level;
    cl.seed = spec.seed;
    cl.seconds = spec.limitSeconds;
    if (!spec.thumbnail.empty()) {
        cl.screenshots.push_back(spec.thumbnail);
        cl.screenshotAt.push_back(0.0);
    }
    return cl;
}

/// Trials run by the hundred: their engines' lines stay in their own logs.
void Quiet(GameRunner& runner) {
    runner.GetEngine().GetLog().SetEchoLevel(static_cast<int>(LogLevel::Error) + 1);
}

glm::vec3 PositionOf(const Component* c) {
    return c ? c->GameObject().GetTransform().Position() : glm::vec3(0.0f);
}

nlohmann::json Vec(const glm::vec3& v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}
glm::vec3 Vec(const nlohmann::json& j) {
    return glm::vec3(j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>());
}

}  // namespace

TrialResult PlayTrial(const TrialSpec& spec) {
    TrialResult r;
    ScratchUserDir user;
    try {
        GameRunner runner(TrialCommandLine(spec, user.Path()));
        if (Status s = runner.Setup(); !s) {
            r.error = s.error();
            return r;
        }
        Quiet(runner);
        const float dt = runner.Options().dt;
        bool scheduled = false;
        while (!runner.ShouldStop()) {
            runner.Frame(dt);
            InGameManager* ig = runner.InGame();
            if (!ig) continue;
            if (!spec.thumbnail.empty()) break;
            if (!scheduled && ig->GetInGameState() == InGameState::InGameDrawing) {
                scheduled = true;
                std::vector<std::vector<glm::vec3>> strokes = spec.strokes;
                if (spec.play == TrialSpec::Play::Solution) {
                    strokes = runner.SolutionLines();
                    for (auto& line : strokes)
                        for (auto& p : line) p += spec.offset;
                }
                for (const auto& s : strokes) runner.ScriptStroke(s);
                // A rope level drops when Go is pressed, after the strokes.
                if (runner.IsRopeLevel()) runner.ScriptInvoke("OnGoButtonPressed");
            }
            if (ig->LvlMgr) {
                r.target = ig->LvlMgr->TargetCollectCt;
                if (auto* cup = ig->LvlMgr->GetBallsCollectorManager()) r.collected = cup->GetCollectBallCt();
            }
            if (GameStateManager* gs = runner.GameState();
                gs && gs->GetGameState() == GameState::LevelComplete) {
                r.won = true;
                break;
            }
            if (ig->GetInGameState() == InGameState::LevelFailed) {
                r.failed = true;
                break;
            }
        }
        if (!spec.thumbnail.empty()) {
            if (Status s = runner.SaveScreenshot(spec.thumbnail); !s) r.error = s.error();
        }
    } catch (const DataError& e) {
        r.error = e.what();
    }
    return r;
}

LevelLayout ReadLayout(const std::string& dataDir, int level, std::string& error) {
    LevelLayout l;
    ScratchUserDir user;
    try {
        TrialSpec spec;
        spec.dataDir = dataDir;
        spec.level = level;
        GameRunner runner(TrialCommandLine(spec, user.Path()));
        if (Status s = runner.Setup(); !s) {
            error = s.error();
            return l;
        }
        Quiet(runner);
        for (int i = 0; i < 10; ++i) {
            runner.Frame(runner.Options().dt);
            InGameManager* ig = runner.InGame();
            if (ig && ig->LvlMgr && ig->GetInGameState() == InGameState::InGameDrawing) {
                l.name = ig->LvlMgr->GameObject().Name();
                l.target = ig->LvlMgr->TargetCollectCt;
                l.spawner = PositionOf(ig->LvlMgr->GetBallsSpawnerManager());
                l.cup = PositionOf(ig->LvlMgr->GetBallsCollectorManager());
                l.solution = runner.SolutionLines();
                l.ropes = runner.IsRopeLevel();
                return l;
            }
        }
        error = "the level never reached the drawing state";
    } catch (const DataError& e) {
        error = e.what();
    }
    return l;
}

int LevelCount(const std::string& dataDir, std::string& error) {
    ScratchUserDir user;
    try {
        CommandLine cl;
        cl.headless = true;
        cl.dataDir = dataDir;
        cl.userDir = user.Path();
        cl.level = 0;
        GameRunner runner(cl);
        if (Status s = runner.Setup(); !s) {
            error = s.error();
            return 0;
        }
        Quiet(runner);
        if (AllLevelsManager* lv = runner.Levels()) return static_cast<int>(lv->LevelTemplates.size());
        error = "the main scene has no level list";
    } catch (const DataError& e) {
        error = e.what();
    }
    return 0;
}

std::string Encode(const TrialResult& r) {
    nlohmann::json j = {{"won", r.won},
                        {"failed", r.failed},
                        {"collected", r.collected},
                        {"target", r.target},
                        {"error", r.error}};
    return j.dump();
}

TrialResult DecodeResult(const std::string& text) {
    TrialResult r;
    try {
        auto j = nlohmann::json::parse(text);
        r.won = j.at("won").get<bool>();
        r.failed = j.at("failed").get<bool>();
        r.collected = j.at("collected").get<int>();
        r.target = j.at("target").get<int>();
        r.error = j.at("error").get<std::string>();
    } catch (const std::exception&) {
        r.error =
            text.empty() ? "the trial process ended without a result" : "unreadable trial result: " + text;
    }
    return r;
}

std::string Encode(const LevelLayout& l) {
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& line : l.solution) {
        nlohmann::json pts = nlohmann::json::array();
        for (const auto& p : line) pts.push_back(Vec(p));
        lines.push_back(pts);
    }
    nlohmann::json j = {{"name", l.name},    {"target", l.target}, {"spawner", Vec(l.spawner)},
                        {"cup", Vec(l.cup)}, {"ropes", l.ropes},   {"solution", lines}};
    return j.dump();
}

LevelLayout DecodeLayout(const std::string& text) {
    LevelLayout l;
    auto j = nlohmann::json::parse(text);
    l.name = j.at("name").get<std::string>();
    l.target = j.at("target").get<int>();
    l.spawner = Vec(j.at("spawner"));
    l.cup = Vec(j.at("cup"));
    l.ropes = j.at("ropes").get<bool>();
    for (const auto& line : j.at("solution")) {
        std::vector<glm::vec3> pts;
        for (const auto& p : line) pts.push_back(Vec(p));
        l.solution.push_back(std::move(pts));
    }
    return l;
}

}  // namespace rc::leveltool
