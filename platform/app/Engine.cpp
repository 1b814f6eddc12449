#include "platform/app/Engine.h"

#include "platform/app/PlatformTypes.h"
#include "platform/audio/NullAudio.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Component.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeRegistry.h"

namespace rc {

Engine::Engine(const EngineOptions& options)
    : options_(options),
      assets_(options.dataDir),
      prefs_(options.userDir.empty() ? PrefStore() : PrefStore::Open(options.userDir)),
      analytics_(options.userDir.empty() || !options.saveState
                     ? AnalyticsQueue(options.version, options.seed)
                     : AnalyticsQueue::Open(options.userDir, options.version)),
      screenSize_(options.screenSize) {
    RegisterPlatformTypes();
    prefs_.SetReadOnly(!options.saveState);
    Random::Global().Seed(options.seed);
    input_.SetScreenSize(screenSize_);
    renderer_ = std::make_unique<NullRenderer>();
    audio_ = std::make_unique<NullAudio>();
    audio_->SetAssetDir(options.dataDir);
    scene_ = std::make_unique<Scene>(this);
    physics_ = std::make_unique<PhysicsSystem>(*scene_);
    pool_ = std::make_unique<ObjectPool>(*scene_);
    scene_->AddSystem(pool_.get());
    rendering_ = std::make_unique<RenderSystem>(*this);
    scene_->AddSystem(rendering_.get());
}

Engine::~Engine() {
    // Physics lets go of its world bodies first; then the scene and its components.
    physics_.reset();
    scene_.reset();
    pool_.reset();
    rendering_.reset();
    audio_.reset();
    renderer_.reset();
}

void Engine::SetRenderer(std::unique_ptr<Renderer> renderer) {
    renderer_ = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
}

void Engine::SetAudio(std::unique_ptr<AudioSystem> audio) {
    if (!audio) {
        audio = std::make_unique<NullAudio>();
        audio->SetAssetDir(options_.dataDir);
    }
    audio_ = std::move(audio);
}

SceneObject* Engine::LoadMainScene(const std::string& id) {
    std::shared_ptr<const Template> t = assets_.GetTemplate(id);
    return scene_->Instantiate(*t, nullptr);
}

void Engine::Frame(float unscaledDeltaTime) {
    const Time& time = scene_->GetTime();
    input_.Poll(time.unscaledTime + static_cast<double>(unscaledDeltaTime));
    for (auto& hook : afterInputHooks) hook(*this);
    scene_->Frame(unscaledDeltaTime);
    audio_->Update(unscaledDeltaTime);
}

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
