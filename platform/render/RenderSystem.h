#pragma once
#include <algorithm>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneSystem.h"

namespace rc {

class Camera;
class Renderer;
class SceneObject;
class MeshRenderer;
class LineRenderer;
class TrailRenderer;

/// Draws the active scene each frame through its renderer: the main camera's view, every enabled
/// mesh renderer (identical mesh and look drawn as one instanced call, colours per instance; dynamic meshes
/// such as the rope tube are uploaded when changed), particle systems (every system of the same look and
/// render mode in one instanced call), lines and trails, then the overlays (UI, debug) before the frame ends.
class RenderSystem : public SceneSystem {
public:
    /// Something drawn after the world, before the frame ends (2D UI, overlays).
    using Overlay = std::function<void(Renderer&, Scene&)>;

    RenderSystem(Renderer& renderer, glm::vec2 screenSize);

    void Render(Scene& scene) override;

    /// Add an overlay; returns an id for RemoveOverlay.
    int AddOverlay(Overlay overlay);
    /// Remove an overlay by id.
    void RemoveOverlay(int id);
    /// The scene's lighting.
    LightSettings& Light() { return light_; }
    /// The camera and viewport of the last frame.
    const FrameParams& LastFrame() const { return frame_; }
    /// The renderer's counters of the last finished frame (draw calls, instances, triangles).
    const FrameStats& LastStats() const { return lastStats_; }

    /// Renderers take part in the frames while enabled: they join from OnEnable and leave from
    /// OnDisable (or when destroyed). Each kind is drawn in the order it joined.
    /// List a renderer with its scene's render system unless it already is; `drawnBy` remembers
    /// the system so the renderer can leave it again (from OnEnable).
    template <class R>
    static void Enlist(R& renderer, RenderSystem*& drawnBy) {
        if (!drawnBy && (drawnBy = renderer.GetScene().template System<RenderSystem>()))
            drawnBy->Add(renderer);
    }
    /// Take a renderer off the system it was listed with, if any (OnDisable, destruction).
    template <class R>
    static void Delist(R& renderer, RenderSystem*& drawnBy) {
        if (drawnBy) drawnBy->Remove(renderer);
        drawnBy = nullptr;
    }
    void Add(MeshRenderer& renderer) { Join(meshes_, renderer); }
    void Remove(MeshRenderer& renderer) { Leave(meshes_, renderer); }
    void Add(LineRenderer& renderer) { Join(lineRenderers_, renderer); }
    void Remove(LineRenderer& renderer) { Leave(lineRenderers_, renderer); }
    void Add(TrailRenderer& renderer) { Join(trailRenderers_, renderer); }
    void Remove(TrailRenderer& renderer) { Leave(trailRenderers_, renderer); }
    void Add(ParticleSystem& system) { Join(particleRenderers_, system); }
    void Remove(ParticleSystem& system) { Leave(particleRenderers_, system); }

    /// The renderer frames are drawn through.
    Renderer& GetRenderer() const { return *renderer_; }
    /// Draw through another renderer from the next frame on.
    void SetRenderer(Renderer& renderer) { renderer_ = &renderer; }
    /// Drawable size in pixels.
    glm::vec2 ScreenSize() const { return screenSize_; }
    void SetScreenSize(glm::vec2 size) { screenSize_ = size; }
    /// The camera that enabled itself as the main one first, or nullptr once it is gone.
    Camera* MainCamera() const;
    void SetMainCamera(Camera* camera);

private:
    struct Group {
        MeshHandle mesh;
        const Material* material = nullptr;
        std::vector<glm::mat4> models;
        std::vector<glm::vec4> colors;
    };
    struct ParticleGroup {
        ParticleRenderMode mode = ParticleRenderMode::Billboard;
        const Material* source = nullptr;
        Material material;
        std::vector<glm::mat4> models;
        std::vector<glm::vec4> colors;
    };
    template <class T>
    static void Join(std::vector<T*>& list, T& item) {
        if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
    }
    template <class T>
    static void Leave(std::vector<T*>& list, T& item) {
        list.erase(std::remove(list.begin(), list.end(), &item), list.end());
    }
    void Collect(double now);
    void AddMesh(MeshRenderer& mr);
    void DrawParticles(Renderer& r);

    Renderer* renderer_;
    glm::vec2 screenSize_;
    Ref<Camera> mainCamera_;
    LightSettings light_;
    FrameParams frame_;
    std::vector<Group> groups_;
    size_t groupCount_ = 0;
    std::vector<MeshRenderer*> meshes_;
    std::vector<LineRenderer*> lineRenderers_;
    std::vector<TrailRenderer*> trailRenderers_;
    std::vector<ParticleSystem*> particleRenderers_;
    std::vector<LineRenderer*> lines_;
    std::vector<TrailRenderer*> trails_;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<ParticleGroup> particleGroups_;
    size_t particleGroupCount_ = 0;
    FrameStats lastStats_;
    std::vector<glm::vec3> points_;
    std::vector<std::pair<int, Overlay>> overlays_;
    int nextOverlay_ = 1;
};

}  // namespace rc
