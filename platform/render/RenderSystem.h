#pragma once
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Material.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/SceneSystem.h"

namespace rc {

class Engine;
class Renderer;
class SceneObject;
class MeshRenderer;
class LineRenderer;
class TrailRenderer;

/// Draws the active scene each frame through the engine's renderer: the main camera's view, every enabled
/// mesh renderer (identical mesh and look drawn as one instanced call, colours per instance), lines and
/// trails, then the overlays (UI, debug) before the frame ends.
class RenderSystem : public SceneSystem {
public:
    /// Something drawn after the world, before the frame ends (2D UI, overlays).
    using Overlay = std::function<void(Renderer&, Scene&)>;

    explicit RenderSystem(Engine& engine);

    void Render(Scene& scene) override;

    /// Add an overlay; returns an id for RemoveOverlay.
    int AddOverlay(Overlay overlay);
    /// Remove an overlay by id.
    void RemoveOverlay(int id);
    /// The scene's lighting.
    LightSettings& Light() { return light_; }
    /// The camera and viewport of the last frame.
    const FrameParams& LastFrame() const { return frame_; }

private:
    struct Group {
        MeshHandle mesh;
        const Material* material = nullptr;
        std::vector<glm::mat4> models;
        std::vector<glm::vec4> colors;
    };
    void Collect(SceneObject& object, double now);
    void AddMesh(MeshRenderer& mr);

    Engine& engine_;
    Renderer* renderer_ = nullptr;  // this frame's
    LightSettings light_;
    FrameParams frame_;
    std::vector<Group> groups_;
    size_t groupCount_ = 0;
    std::vector<LineRenderer*> lines_;
    std::vector<TrailRenderer*> trails_;
    std::vector<glm::vec3> points_;
    std::vector<std::pair<int, Overlay>> overlays_;
    int nextOverlay_ = 1;
};

}  // namespace rc
