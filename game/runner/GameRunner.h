#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/runner/CommandLine.h"
#include "platform/app/Engine.h"

namespace rc {

class GameStateManager;
class InGameManager;
class AllLevelsManager;
class ScriptedInput;

/// Sets up the engine and the main scene from a command line and runs frames; used by the
/// rollcup executable (headless and windowed) and by the end-to-end tests.
class GameRunner {
public:
    explicit GameRunner(CommandLine cl);
    ~GameRunner();

    /// Create the engine, load the main scene, apply --level and --input. Throws DataError on
    /// bad data; returns false with `error` set for other set-up failures.
    bool Setup(std::string& error);
    /// Run one frame with this unscaled delta.
    void Frame(float dt);
    /// Run headless frames until --frames / --seconds / --until-won says stop.
    void RunHeadless();
    /// True once the run should stop (limits reached or the game won with --until-won).
    bool ShouldStop() const;
    /// The JSON report of the run so far.
    nlohmann::ordered_json Report() const;

    Engine& GetEngine() { return *engine_; }
    const CommandLine& Options() const { return cl_; }
    GameStateManager* GameState() const;
    InGameManager* InGame() const;
    AllLevelsManager* Levels() const;
    ScriptedInput* Script() const { return script_; }
    long long Frames() const { return frames_; }

    /// Extra report sections (added by later subsystems: rounds, screenshots...).
    std::vector<std::function<void(nlohmann::ordered_json&)>> reportWriters;
    /// Called after every frame.
    std::vector<std::function<void(GameRunner&)>> frameHooks;

    /// The default asset folder: next to the program, else ./assets.
    static std::string DefaultDataDir();
    /// The default user folder: the platform's preference folder.
    static std::string DefaultUserDir();

private:
    CommandLine cl_;
    std::unique_ptr<Engine> engine_;
    ScriptedInput* script_ = nullptr;
    long long frames_ = 0;
    bool wonSeen_ = false;
};

}  // namespace rc
