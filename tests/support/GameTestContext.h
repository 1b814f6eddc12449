#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "app/GameRunner.h"
#include "platform/feedback/RecordingHapticsBackend.h"
#include "platform/render/RenderWindow.h"

namespace rc::test {

/// A fresh temporary folder, removed again when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// A log for reading saved state outside any engine (prefs, analytics files); it echoes nothing.
Log& QuietLog();

/// The real game, headless: the main scene on the build's assets, a fixed frame step, a
/// seeded Random, scripted input, recorded haptics, and helpers to drive a round.
class GameTestContext {
public:
    struct Options {
        std::filesystem::path userDir;  ///< empty: a fresh temporary folder
        std::filesystem::path dataDir;  ///< empty: the build's asset folder
        int level = -1;                 ///< >= 0: --level
        float dt = 1.0f / 60.0f;
        unsigned long long seed = 1;
        bool playSolution = false;  ///< draw the level's first ready hint line as the stroke
        bool video = false;  ///< draw through a GL renderer on a hidden offscreen window (see HasVideo)
        /// Where saved state is written; on this thread by default, so the disk can be read between frames.
        SaveMode saving = SaveMode::SameThread;
    };
    GameTestContext();
    explicit GameTestContext(Options options);
    ~GameTestContext();

    GameRunner& Runner() { return *runner_; }
    Engine& GetEngine() { return runner_->GetEngine(); }
    Scene& GetScene() { return GetEngine().GetScene(); }
    /// The engine's log (what the report's "log" holds).
    Log& GetLog() { return GetEngine().GetLog(); }
    const std::filesystem::path& UserDir() const { return userDir_; }
    /// True when frames are drawn by a GL renderer (asked for with Options::video and a context could be
    /// made); VideoError says why not otherwise.
    bool HasVideo() const { return window_ != nullptr; }
    const std::string& VideoError() const { return videoError_; }

    /// Run one frame.
    void Step();
    /// Run frames for this many unscaled seconds.
    void Simulate(float seconds);
    /// Run frames until the predicate holds or the unscaled time runs out; true when it held.
    template <class Pred>
    bool SimulateUntil(Pred&& pred, float maxSeconds) {
        const double end = GetScene().GetTime().unscaledTime + maxSeconds;
        while (GetScene().GetTime().unscaledTime < end) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }
    /// Invoke a UI operation by name (as a button would); false when no component has it.
    bool Press(const std::string& operation);
    /// Draw a stroke through world points on the plane z = 0 at a finger's pace.
    void DrawStroke(const std::vector<glm::vec2>& points, float secondsPerPoint = 1.0f / 60.0f);

    /// Analytics events sent in this run.
    nlohmann::json Analytics();
    /// Haptic pulses delivered.
    const RecordingHapticsBackend& Haptics() const { return *haptics_; }
    /// The run report.
    nlohmann::ordered_json Report() { return runner_->Report(); }

    static std::filesystem::path BuildAssetDir();

private:
    void StartVideo();

    std::unique_ptr<TempDir> tempUser_;
    std::filesystem::path userDir_;
    std::unique_ptr<RenderWindow> window_;  // outlives the engine: its renderer needs the context
    std::string videoError_;
    std::unique_ptr<GameRunner> runner_;
    std::shared_ptr<RecordingHapticsBackend> haptics_;
};

}  // namespace rc::test
