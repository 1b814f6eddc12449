#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/app/AppSettings.h"
#include "platform/core/BackgroundWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/feedback/Haptics.h"
#include "platform/input/Input.h"
#include "platform/pool/ObjectPool.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/ScreenSize.h"
#include "platform/scene/AssetDB.h"
#include "platform/scene/Scene.h"

namespace rc {

class Camera;
class Component;
class DebugLines;
class Renderer;
class AudioSystem;
class PhysicsSystem;
class RenderSystem;
class RopeColliderSet;
class Tweens;
class UiSystem;

/// Options an engine is made with.
struct EngineOptions {
    std::filesystem::path dataDir;  ///< the asset folder
    std::filesystem::path userDir;  ///< saved state (prefs, analytics); empty: in memory only
    bool saveState = true;          ///< false: saved state is read but nothing is written back
    SaveMode saveMode = BackgroundWriter::kDefaultMode;  ///< where saved state is written
    uint64_t seed = 1;
    bool headless = true;
    glm::vec2 screenSize{float(kDefaultScreenWidth), float(kDefaultScreenHeight)};
    std::string version = ROLLCUP_VERSION;
    int logEchoLevel = static_cast<int>(LogLevel::Info);  ///< see Log::SetEchoLevel
};

/// The engine: owns the scene and every system and service (physics, rendering, UI, tweens, audio,
/// haptics, the object pool, saved state, analytics, assets, input, random numbers). Each one is
/// made reachable from the scene as scene.System<T>(), which is how components find them.
/// Backends (window, renderer, audio device) are plugged in by the application.
class Engine {
public:
    explicit Engine(const EngineOptions& options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineOptions& Options() const { return options_; }
    /// The engine's log; components reach it as GetLog(), systems are made with it.
    Log& GetLog() { return log_; }
    Scene& GetScene() { return *scene_; }
    AssetDB& Assets() { return assets_; }
    Input& GetInput() { return input_; }
    PrefStore& Prefs() { return prefs_; }
    AnalyticsQueue& Analytics() { return analytics_; }
    /// The writer that puts prefs and analytics on disk, in the order they were changed.
    BackgroundWriter& SaveWriter() { return *writer_; }
    Haptics& GetHaptics() { return haptics_; }
    ObjectPool& Pool() { return *pool_; }
    /// Rigid-body physics of the scene.
    PhysicsSystem& Physics() { return *physics_; }
    /// Draws the scene through the renderer each frame.
    RenderSystem& Rendering() { return *rendering_; }
    /// The UI: pointer routing after input, canvases drawn over the scene.
    UiSystem& Ui() { return *ui_; }
    /// The tween library, advanced after LateUpdate.
    Tweens& Tweening() { return *tweens_; }
    /// Debug lines for guides (drawn only while switched on).
    DebugLines& Debug() { return *debugLines_; }
    /// The engine's random numbers, seeded from the options.
    Random& Rng() { return rng_; }
    /// Random numbers for looks only, apart from the ones play uses.
    EffectsRandom& FxRng() { return fxRng_; }
    /// The renderer (a null renderer until the application installs a real one).
    Renderer& GetRenderer() { return *renderer_; }
    void SetRenderer(std::unique_ptr<Renderer> renderer);
    /// The audio backend (null audio until the application installs a device backend).
    AudioSystem& Audio() { return *audio_; }
    void SetAudio(std::unique_ptr<AudioSystem> audio);

    /// Drawable size in pixels.
    glm::vec2 ScreenSize() const;
    void SetScreenSize(glm::vec2 s);
    /// The scene's main camera, or nullptr.
    Camera* MainCamera() const;

    /// Application settings the game sets (applied by the run loop and the window backend).
    AppSettings& Settings() { return settings_; }

    /// Load the main scene template by id and instantiate it (throws DataError on bad data).
    SceneObject* LoadMainScene(const std::string& id);
    /// Run one frame: input, then the scene's frame.
    void Frame(float unscaledDeltaTime);
    /// Invoke an operation by name on the first live component that has it; false when none.
    bool InvokeOperation(const std::string& name);
    /// Put every change to saved state (prefs, analytics) on disk and wait for it: going to the
    /// background, quitting. The engine's end does it too.
    void FlushSavedState();

private:
    EngineOptions options_;
    Log log_;  // first: every system below logs to it, up to its own destruction
    AssetDB assets_;
    Input input_;
    std::shared_ptr<BackgroundWriter> writer_;  // prefs and analytics in one line, in order
    PrefStore prefs_;
    AnalyticsQueue analytics_;
    Haptics haptics_;
    Random rng_;
    EffectsRandom fxRng_;
    AppSettings settings_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<RopeColliderSet> ropeColliders_;  // outlives the scene's rope colliders
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<PhysicsSystem> physics_;
    std::unique_ptr<ObjectPool> pool_;
    std::unique_ptr<RenderSystem> rendering_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<DebugLines> debugLines_;
};

}  // namespace rc
