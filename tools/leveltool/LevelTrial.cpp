/*
 * Plays rounds of the game headless, one engine per call, and reports how they ended or how a
 * level is laid out. The calls that start an engine share one pattern: a scratch user folder, a
 * GameRunner built on it, Setup, then Quiet, and only then frames or queries. Failures of Setup
 * and DataError exceptions come back as error text, so a caller looks at that text before it uses
 * the rest. The Encode and Decode pairs at the end turn results and layouts into JSON text and
 * back, and their key names must stay in step.
 */
#include "tools/leveltool/LevelTrial.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/GameRunner.h"
#include "game/balls/AllBallsManager.h"
#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallInactiveManager.h"
#include "game/balls/BallManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/core/Log.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/scene/DataError.h"

namespace rc::leveltool {

namespace fs = std::filesystem;

namespace {

/// A fresh, empty user folder for one trial, removed when the trial ends.
class ScratchUserDir {
public:
    // mkdtemp overwrites the X's in its argument with the name it picked, so it needs the string's
    // own writable buffer. If it fails, path_ stays empty and Path() returns an empty string.
    ScratchUserDir() {
        std::error_code ec;
        std::string tmpl = (fs::temp_directory_path(ec) / "rollcup-trial-XXXXXX").string();
        if (char* made = mkdtemp(tmpl.data())) path_ = made;
    }
    // The error_code form of remove_all reports trouble without throwing, which a destructor must
    // not do. An empty path means no folder was made, so there is nothing to remove.
    ~ScratchUserDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Maps a trial to the options the game itself starts with. Strokes, offset and stopWhenLost are
// not passed on here: PlayTrial acts on those itself while the round runs.
CommandLine TrialCommandLine(const TrialSpec& spec, const std::string& userDir) {
    CommandLine cl;
    cl.headless = true;
    cl.dataDir = spec.dataDir;
    cl.userDir = userDir;
    cl.level = spec.level;
    cl.seed = spec.seed;
    cl.seconds = spec.limitSeconds;
    // The path and its time go into two parallel lists, so both must grow together.
    if (!spec.thumbnail.empty()) {
        cl.screenshots.push_back(spec.thumbnail);
        cl.screenshotAt.push_back(0.0);
    }
    return cl;
}

/// Trials run by the hundred: their engines' lines stay in their own logs.
void Quiet(GameRunner& runner) {
    // One step past Error, so that error lines are kept out of the echo as well.
    runner.GetEngine().GetLog().SetEchoLevel(static_cast<int>(LogLevel::Error) + 1);
}

// A null component gives the origin, so a level lacking a spawner or cup still yields a layout.
glm::vec3 PositionOf(const Component* c) {
    return c ? c->GameObject().GetTransform().Position() : glm::vec3(0.0f);
}

nlohmann::json Vec(const glm::vec3& v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}
// at() throws when an element is missing and get() throws when it is not a number; the caller of
// DecodeLayout sees that exception.
glm::vec3 Vec(const nlohmann::json& j) {
    return glm::vec3(j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>());
}

/// What is left of a round once the spawner is done: balls in the cup, balls in play (not yet
/// collected, destroyed or fallen) and dormant balls not yet woken.
struct BallsLeft {
    int collected = 0;
    int inPlay = 0;
    int dormant = 0;
};
/// The balls left in the round, or nothing while the spawner still has balls to give.
std::optional<BallsLeft> CountBallsLeft(const InGameManager& ig) {
    const LevelManager* level = ig.LvlMgr.Get();
    const BallSpawnerManager* spawner = level ? level->GetBallsSpawnerManager() : nullptr;
    const BallCollectorManager* cup = level ? level->GetBallsCollectorManager() : nullptr;
    // Missing managers and a spawner that is still busy give the same answer, "not known yet", and
    // PlayTrial then keeps playing.
    if (!spawner || !cup || !spawner->IsFinishedSpawning()) return std::nullopt;
    BallsLeft left;
    left.collected = cup->GetCollectBallCt();
    if (const AllBallsManager* balls = ig.RGOM ? ig.RGOM->AllBallsMgr.Get() : nullptr)
        for (const Ref<BallManager>& b : balls->AllBallMgrs)
            if (b && !b->IsDestroyed()) ++left.inPlay;
    // A woken or destroyed ball no longer counts as dormant, so the number can only describe balls
    // that still wait.
    for (const BallInactiveManager* d :
         level->GameObject().GetComponentsInChildren<BallInactiveManager>(true))
        if (!d->IsActivated && !d->IsDestroyed()) ++left.dormant;
    return left;
}

/// True when a round whose spawner is done can no longer reach `target`: too few balls are left
/// to fill the cup, or none is in play to move or wake the dormant ones.
bool CannotReach(const BallsLeft& left, int target) {
    // With a target of 20, 12 collected, 3 in play and 4 dormant make 19, so the round is lost; a
    // fifth dormant ball makes 20 and it goes on. With none in play it is lost however many are
    // dormant.
    if (left.collected >= target) return false;
    // Each ball enters the cup once at most, and only a ball in play wakes a dormant one.
    return left.inPlay == 0 || left.collected + left.inPlay + left.dormant < target;
}

}  // namespace

// The returned atlases are ignored: the calls matter because the first use of each builds it. Call
// this before child processes are started.
void WarmSharedAtlases() {
    FontAtlas::Shared();
    SpriteAtlas::SharedUi();
}

// Steps the game by a fixed dt until it is won, lost or told to stop. A round that runs out of
// time ends with won and failed both false and no error.
TrialResult PlayTrial(const TrialSpec& spec) {
    TrialResult r;
    // Declared before the runner, so it is destroyed after it: the folder outlives the engine that
    // uses it.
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
            // Without an in-game manager there is nothing to script or judge, but frames must go
            // on for one to appear.
            if (!ig) continue;
            // A thumbnail needs just this one frame; no strokes are queued and the outcome fields
            // keep their defaults.
            if (!spec.thumbnail.empty()) break;
            // The drawing state can last many frames, so the flag keeps the strokes from being
            // queued again in each.
            if (!scheduled && ig->GetInGameState() == InGameState::InGameDrawing) {
                scheduled = true;
                std::vector<std::vector<glm::vec3>> strokes = spec.strokes;
                // The solution comes from the running level, not from the spec, and spec.strokes
                // is ignored here. Only this copy is shifted by the offset.
                if (spec.play == TrialSpec::Play::Solution) {
                    strokes = runner.SolutionLines();
                    for (auto& line : strokes)
                        for (auto& p : line) p += spec.offset;
                }
                for (const auto& s : strokes) runner.ScriptStroke(s);
                // A rope level drops when Go is pressed, after the strokes.
                if (runner.IsRopeLevel()) runner.ScriptInvoke("OnGoButtonPressed");
            }
            // Refreshed every frame and ahead of the exits below, so the result holds the counts
            // of the last frame and CannotReach gets the current target.
            if (ig->LvlMgr) {
                r.target = ig->LvlMgr->TargetCollectCt;
                if (auto* cup = ig->LvlMgr->GetBallsCollectorManager()) r.collected = cup->GetCollectBallCt();
            }
            // The win is tested before both kinds of loss, so a frame that satisfies both counts
            // as won.
            if (GameStateManager* gs = runner.GameState();
                gs && gs->GetGameState() == GameState::LevelComplete) {
                r.won = true;
                break;
            }
            if (ig->GetInGameState() == InGameState::LevelFailed) {
                r.failed = true;
                break;
            }
            // The early exit applies only while balls drop; in other states the game's own verdict
            // is awaited.
            if (spec.stopWhenLost && ig->GetInGameState() == InGameState::InGameDropping) {
                if (auto left = CountBallsLeft(*ig); left && CannotReach(*left, r.target)) {
                    r.failed = r.decidedEarly = true;
                    break;
                }
            }
        }
        // Scene time is game time, unlike limitSeconds, which counts unscaled seconds.
        r.gameSeconds = runner.GetEngine().GetScene().GetTime().time;
        if (!spec.thumbnail.empty()) {
            if (Status s = runner.SaveScreenshot(spec.thumbnail); !s) r.error = s.error();
        }
    } catch (const DataError& e) {
        // Only DataError becomes a result; an exception of another type leaves this function.
        r.error = e.what();
    }
    return r;
}

// On failure the returned layout is not usable and error says why. On success error is left as it
// was, so callers pass in an empty string.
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
        // The level may need a few frames to become ready. The first frame in the drawing state is
        // read at once, before any stroke or ball changes the level; ten frames without it count
        // as failure.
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

// Reads the list straight after Setup, without stepping a frame. Zero can also mean an empty list,
// so a caller tells failure by error, not by the count.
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

// dump() without an indent puts everything on one line and escapes line breaks inside the error
// text.
std::string Encode(const TrialResult& r) {
    nlohmann::json j = {{"won", r.won},
                        {"failed", r.failed},
                        {"collected", r.collected},
                        {"target", r.target},
                        {"decidedEarly", r.decidedEarly},
                        {"gameSeconds", r.gameSeconds},
                        {"error", r.error}};
    return j.dump();
}

// Text that does not parse turns into a result with error set, so one broken trial does not stop a
// batch. Fields read before the failure keep their values.
TrialResult DecodeResult(const std::string& text) {
    TrialResult r;
    try {
        auto j = nlohmann::json::parse(text);
        r.won = j.at("won").get<bool>();
        r.failed = j.at("failed").get<bool>();
        r.collected = j.at("collected").get<int>();
        r.target = j.at("target").get<int>();
        r.decidedEarly = j.at("decidedEarly").get<bool>();
        r.gameSeconds = j.at("gameSeconds").get<double>();
        r.error = j.at("error").get<std::string>();
    } catch (const std::exception&) {
        // Empty text is what is left when a child returned nothing, so it gets its own message.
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

// Unlike DecodeResult this lets parse errors out as exceptions; ReadLayouts sorts out empty text
// before calling it.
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
