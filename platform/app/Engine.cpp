/*
 * Builds the scene, its systems and the services components look up through it, then drives them
 * one frame at a time. The engine owns every service, and the scene is handed plain pointers, so a
 * swapped service must be provided again and teardown order matters. Each frame passes from input
 * through the UI to the scene and then audio, after which failed saves are logged. Prefs and
 * file-backed analytics share one background writer, which is flushed at teardown.
 */
#include "platform/app/Engine.h"

#include "platform/app/PlatformTypes.h"
#include "platform/audio/NullAudio.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/DebugLines.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/rope/RopeColliderSet.h"
#include "platform/scene/Component.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UiSystem.h"

namespace rc {

// Analytics stays in memory when there is no user folder or saving is off, and then takes its ids
// from the seed, so they repeat between runs; the file-backed queue gets no seed, so session ids
// differ from run to run. The XOR gives fxRng_ a different seed from rng_, so draws for effects
// don't shift the main sequence.
Engine::Engine(const EngineOptions& options)
    : options_(options),
      log_(options.logEchoLevel),
      assets_(options.dataDir),
      writer_(std::make_shared<BackgroundWriter>(options.saveMode)),
      prefs_(options.userDir.empty() ? PrefStore(log_) : PrefStore::Open(log_, options.userDir, writer_)),
      analytics_(options.userDir.empty() || !options.saveState
                     ? AnalyticsQueue(log_, options.version, options.seed)
                     : AnalyticsQueue::Open(log_, options.userDir, options.version, std::nullopt, writer_)),
      rng_(options.seed),
      fxRng_(options.seed ^ 0x9e3779b97f4a7c15ull) {
    // The writer finds what a frame saved by itself within a twentieth of a second, so no frame
    // pays to wake it, and a kill still loses nothing older than that plus the write. It keeps
    // looking through ten minutes without a save (a long think over one level) before it sleeps.
    writer_->PollEvery(std::chrono::milliseconds(50), std::chrono::minutes(10));
    RegisterPlatformTypes();
    // With a user folder, prefs are opened even when saving is off, hence the read-only switch.
    prefs_.SetReadOnly(!options.saveState);
    input_.SetScreenSize(options.screenSize);
    renderer_ = std::make_unique<NullRenderer>();
    renderer_->SetLog(&log_);
    audio_ = std::make_unique<NullAudio>(log_, options.dataDir);
    ropeColliders_ = std::make_unique<RopeColliderSet>();
    scene_ = std::make_unique<Scene>(&log_);
    physics_ = std::make_unique<PhysicsSystem>(*scene_);
    pool_ = std::make_unique<ObjectPool>(*scene_);
    scene_->AddSystem(pool_.get());
    rendering_ = std::make_unique<RenderSystem>(*renderer_, options.screenSize);
    scene_->AddSystem(rendering_.get());
    tweens_ = std::make_unique<Tweens>(fxRng_);
    scene_->AddSystem(tweens_.get());
    ui_ = std::make_unique<UiSystem>(*scene_, input_, *rendering_);
    scene_->AddSystem(ui_.get());
    ui_->DrawAsOverlay();
    debugLines_ = std::make_unique<DebugLines>(scene_->GetTime());
    // The overlay holds a raw pointer, so debugLines_ must outlive rendering_; the destructor
    // resets only the latter explicitly.
    rendering_->AddOverlay([lines = debugLines_.get()](Renderer& r, Scene&) { lines->Draw(r); });

    // Everything a component may reach through its scene.
    scene_->Provide(&assets_);
    scene_->Provide(&input_);
    scene_->Provide(ropeColliders_.get());
    scene_->Provide(&prefs_);
    scene_->Provide(&analytics_);
    scene_->Provide(&haptics_);
    scene_->Provide(pool_.get());
    scene_->Provide(rendering_.get());
    scene_->Provide(tweens_.get());
    scene_->Provide(ui_.get());
    scene_->Provide(audio_.get());
    scene_->Provide(&rng_);
    scene_->Provide(debugLines_.get());
    scene_->Provide(&fxRng_);
    scene_->Provide(&settings_);
}

Engine::~Engine() {
    // Physics lets go of its world bodies first; then the scene and its components.
    physics_.reset();
    // Components may still use provided services while being destroyed, so the scene goes before
    // them. Likewise rendering_ goes before the renderer it refers to, and the flush comes last to
    // include anything saved during teardown.
    scene_.reset();
    pool_.reset();
    ui_.reset();
    tweens_.reset();
    rendering_.reset();
    audio_.reset();
    renderer_.reset();
    ropeColliders_.reset();
    FlushSavedState();
}

// Saving prefs first puts whatever that queues on the shared writer ahead of the analytics job.
void Engine::FlushSavedState() {
    prefs_.Save();
    analytics_.Flush();
}

// Null selects the silent NullRenderer. The assignment destroys the old renderer, so rendering_
// must be repointed before anything draws.
void Engine::SetRenderer(std::unique_ptr<Renderer> renderer) {
    renderer_ = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
    renderer_->SetLog(&log_);
    rendering_->SetRenderer(*renderer_);
}

glm::vec2 Engine::ScreenSize() const {
    return rendering_->ScreenSize();
}

// Rendering and input are each told the size, so both must change together.
void Engine::SetScreenSize(glm::vec2 s) {
    rendering_->SetScreenSize(s);
    input_.SetScreenSize(s);
}

Camera* Engine::MainCamera() const {
    return rendering_->MainCamera();
}

void Engine::SetAudio(std::unique_ptr<AudioSystem> audio) {
    if (!audio) {
        audio = std::make_unique<NullAudio>(log_, options_.dataDir);
    }
    audio_ = std::move(audio);
    scene_->Provide(audio_.get());
}

SceneObject* Engine::LoadMainScene(const std::string& id) {
    std::shared_ptr<const Template> t = assets_.GetTemplate(id);
    return scene_->Instantiate(*t, nullptr);
}

void Engine::Frame(float unscaledDeltaTime) {
    const Time& time = scene_->GetTime();
    // The scene's clock has not advanced yet: at 10.0 s with a 0.5 s step, input is polled for
    // 10.5.
    input_.Poll(time.unscaledTime + static_cast<double>(unscaledDeltaTime));
    ui_->HandleInput();
    scene_->Frame(unscaledDeltaTime);
    audio_->Update(unscaledDeltaTime);
    // Failed saves are logged here, on the frame's thread, not on the writer's.
    prefs_.Poll();
    analytics_.Poll();
}

// Runs the operation on the first live component whose type has it, in root order, and returns
// false if none does.
bool Engine::InvokeOperation(const std::string& name) {
    std::vector<Component*> all;
    for (SceneObject* r : scene_->Roots()) {
        auto part = r->GetComponentsInChildren<Component>(true);
        all.insert(all.end(), part.begin(), part.end());
    }
    for (Component* c : all) {
        if (c->IsDestroyed()) continue;
        if (const OpDesc* op = c->Type().FindOp(name)) {
            op->invoke(*c);
            return true;
        }
    }
    return false;
}

}  // namespace rc
