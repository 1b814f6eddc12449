#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "app/Backends.h"
#include "app/CommandLine.h"
#include "app/RunReport.h"
#include "platform/app/Engine.h"
#include "platform/input/ScriptedInput.h"

namespace rc {

class GameStateManager;
class InGameManager;
class AllLevelsManager;
class ScriptedInput;

/// Sets up the back-ends, the engine and the main scene from a command line and runs frames
/// within the run's limits; used by the rollcup executable (headless and windowed), the
/// end-to-end tests and the benchmarks.
class GameRunner {
public:
    explicit GameRunner(CommandLine cl);
    ~GameRunner();

    /// Create the engine, load the main scene, apply --level and --input. Throws DataError on
    /// bad data; fails with a message for other set-up failures.
    Status Setup();
    /// Where saved state is written (before Setup; the game writes in the background).
    void SetSaveMode(SaveMode mode) { saveMode_ = mode; }
    /// Run one frame with this unscaled delta.
    void Frame(float dt);
    /// Run headless frames until --frames / --seconds / --until-won says stop.
    void RunHeadless();
    /// Run in the window at the display's pace until quit or a limit; returns the exit status.
    int RunWindowed();
    /// True when frames are drawn by a real GL renderer (window or offscreen).
    bool HasVideo() const { return backends_.HasVideo(); }
    /// Save a screenshot of the last frame; a failure is logged too.
    Status SaveScreenshot(const std::string& file);
    /// True once the run should stop (limits reached or the game won with --until-won).
    bool ShouldStop() const;
    /// The JSON report of the run so far.
    nlohmann::ordered_json Report() const;

    /// A screenshot asked for with --screenshot.
    struct Screenshot {
        std::string file;
        double at = -1.0;       ///< game time asked for; negative: the end of the run
        double takenAt = -1.0;  ///< game time of the frame it shows; negative: not taken yet
        bool done = false;
        bool ok = false;        ///< written
        bool afterEnd = false;  ///< the run ended before `at`: it shows the last frame instead
    };
    /// The screenshots of the command line, in order.
    const std::vector<Screenshot>& Screenshots() const { return shots_; }

    Engine& GetEngine() const { return *engine_; }
    const CommandLine& Options() const { return cl_; }
    GameStateManager* GameState() const;
    InGameManager* InGame() const;
    AllLevelsManager* Levels() const;
    ScriptedInput* Script() const { return script_; }
    long long Frames() const { return frames_; }
    const RoundObserver& Rounds() const { return report_.Rounds(); }

    /// The current level's solution as world points in drawing order: every ready hint line of
    /// a rope level, the first of a rod level.
    std::vector<std::vector<glm::vec3>> SolutionLines() const;
    /// True when the current round draws ropes (and starts its drop with the Go button).
    bool IsRopeLevel() const;
    /// Script one stroke through these world points at a finger's pace, starting next frame or
    /// after what is scripted already; a single point is a tap.
    void ScriptStroke(const std::vector<glm::vec3>& points);
    /// Script an operation (a button's) after what is scripted already.
    void ScriptInvoke(const std::string& operation);

private:
    /// Script the current level's first ready hint line as the player's stroke; false if none.
    bool ScheduleSolution();
    void TakeDueScreenshots();
    /// Take the shots still owed when the run stops, from the last frame.
    void TakeRemainingScreenshots();
    void Take(Screenshot& shot);

    CommandLine cl_;
    Backends backends_;  // outlives the engine: the renderer needs the window's context
    std::unique_ptr<Engine> engine_;
    std::vector<Screenshot> shots_;
    int f12Count_ = 0;
    bool solutionScheduled_ = false;
    RunReport report_;
    ScriptedInput* script_ = nullptr;
    long long frames_ = 0;
    bool wonSeen_ = false;
    double scriptedUntil_ = -1.0;  // unscaled time of the last scripted event; negative: none
    // How long each set-up step and the first frame took, in ms: one debug line after the first
    // frame with --verbose.
    std::vector<std::pair<const char*, double>> setupSteps_;

    /// When the next scripted event may come.
    double NextScriptTime() const;
    template <class T>
    T* Cached(Ref<T>& kept) const;
    mutable Ref<GameStateManager> gameState_;
    mutable Ref<InGameManager> inGame_;
    mutable Ref<AllLevelsManager> levels_;
    SaveMode saveMode_ = BackgroundWriter::kDefaultMode;
};

}  // namespace rc
