#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/RenderTypes.h"

namespace rc {

class Canvas;
class Scene;
class SceneObject;

/// One laid-out UI element of a frame.
struct UiNode {
    SceneObject* object = nullptr;
    Canvas* canvas = nullptr;
    ScreenRect layout;  ///< the element's rectangle in its parent's canvas units, before scaling
    glm::vec2 pivot{0.5f};
    ScreenRect rect;    ///< on screen, pixels (scales of the canvas and of every ancestor applied)
    glm::vec2 a{1.0f};  ///< screen = a * layout point + b
    glm::vec2 b{0.0f};
    float alpha = 1.0f;  ///< product of the canvas groups above (and on) the element
    bool blocksRaycasts = true;
    float rotation = 0.0f;  ///< radians counter-clockwise, the z rotations of the element and its ancestors
};

/// Lays out the screen-space canvases of a scene: every active element in draw order (canvases by
/// sort order, then hierarchy order; inside a canvas depth-first, children after their parent, so a
/// later element lies on top of an earlier one).
class UiLayout {
public:
    /// Lay out every active screen-space canvas of a scene for a screen size.
    static std::vector<UiNode> Build(const Scene& scene, glm::vec2 screen);
    /// Lay out one canvas (appending to out); records the canvas's scale and size.
    static void BuildCanvas(Canvas& canvas, glm::vec2 screen, std::vector<UiNode>& out);
    /// Index of the topmost node under a screen point whose image takes the pointer, or -1.
    static int Raycast(const std::vector<UiNode>& nodes, glm::vec2 screen);
    /// A screen point relative to a node's pivot, in the node's canvas units.
    static glm::vec2 ScreenToLocal(const UiNode& node, glm::vec2 screen);
    /// True when a point lies inside a rectangle (edges included).
    static bool Contains(const ScreenRect& r, glm::vec2 p);
};

}  // namespace rc
