#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/Input.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneSystem.h"
#include "platform/ui/UiLayout.h"

namespace rc {

class Renderer;
class RenderSystem;
class SceneObject;
class TextLabel;

/// The UI of a scene: lays out and draws every active screen-space canvas after the 3D scene
/// (as an overlay of the scene renderer), draws world text labels, and routes the pointer. It looks at the
/// pointer right after input is polled: a press that begins over a raycast target belongs to the UI alone
/// (the input is consumed for it until its release, so gameplay never sees that press), and a release over
/// the element that took the press is a click, delivered to the nearest PointerClickHandler at or above it.
class UiSystem : public SceneSystem {
public:
    UiSystem(Scene& scene, Input& input, RenderSystem& rendering);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// Route this frame's pointer (the engine calls it after polling input).
    void HandleInput();
    /// Submit the UI draws of the current frame to a renderer (between its BeginFrame and EndFrame).
    void Draw(Renderer& renderer);
    /// Draw the UI every frame as an overlay of the scene's rendering, after the world and before
    /// the frame ends (once; later calls do nothing).
    void DrawAsOverlay();
    /// Lay out the canvases for the screen now.
    const std::vector<UiNode>& Relayout();
    /// The layout of the last pass (input or draw).
    const std::vector<UiNode>& Layout() const { return nodes_; }
    /// The object of the topmost raycast target under a screen point, or nullptr.
    SceneObject* RaycastTargetAt(glm::vec2 screen);
    /// The object whose click handler would take a click at a screen point, or nullptr.
    SceneObject* ClickTargetAt(glm::vec2 screen);
    /// A screen point relative to an element's pivot, in its canvas units (for placing an element
    /// under the finger by its anchored position); false when the element is not on screen.
    bool ScreenToLocal(const SceneObject& element, glm::vec2 screen, glm::vec2& local);
    /// True while a primary-button press that began over the UI is held.
    bool PointerCaptured() const { return press_[0].active; }

    void EndFrame(Scene& scene) override;

private:
    struct Press {
        bool active = false;
        Ref<SceneObject> handler;  // empty when the press landed on a target without a handler
    };
    SceneObject* HandlerFor(SceneObject* target) const;
    void Click(SceneObject* handler, int button, glm::vec2 position);
    void TrackButton(int button, const InputFrame& raw, bool& consume);

    Scene& scene_;
    Input& input_;
    RenderSystem& rendering_;
    std::vector<UiNode> nodes_;
    std::vector<TextLabel*> worldLabels_;  // this frame's, in the order of the tree
    Press press_[2];
    InputFrame raw_;
    bool restoreRaw_ = false;
    bool drawing_ = false;
};

}  // namespace rc
