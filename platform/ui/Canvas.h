#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class Camera;

enum class CanvasRenderMode { ScreenSpace, WorldSpace };
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
/// How a scaled canvas fits the screen: Expand keeps the whole reference area visible (scale by the
/// smaller ratio), Shrink fills the screen (the larger ratio), MatchWidthOrHeight blends the two
/// ratios by `Match` (0 = width, 1 = height) in log space.
enum class CanvasScreenMatch { Expand, Shrink, MatchWidthOrHeight };

/// The root of a UI tree. A screen-space canvas covers the screen: its rectangle in canvas units is
/// the screen size divided by its scale, and it draws after the 3D scene. A world-space canvas
/// holds world text (its rotation is set by whoever faces it at the camera).
class Canvas : public Component {
    RC_COMPONENT(Canvas)
public:
    /// Listed with its scene while enabled, so the UI finds it without a walk of the tree.
    void OnEnable() override;
    void OnDisable() override;
    CanvasRenderMode RenderMode = CanvasRenderMode::ScreenSpace;
    CanvasScaleMode ScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    glm::vec2 ReferenceResolution{1080.0f, 1920.0f};
    CanvasScreenMatch ScreenMatch = CanvasScreenMatch::Expand;
    float Match = 1.0f;        ///< for MatchWidthOrHeight: 0 width, 1 height
    float ScaleFactor = 1.0f;  ///< for ConstantPixelSize
    int SortOrder = 0;         ///< canvases draw (and take the pointer) in increasing order
    Ref<Camera> WorldCamera;   ///< the camera a world-space canvas faces

    /// Screen pixels per canvas unit for a screen size, given the scaling settings.
    static float ScaleFor(CanvasScaleMode mode, CanvasScreenMatch match, float matchBlend,
                          glm::vec2 reference, float constantFactor, glm::vec2 screen);
    /// Screen pixels per canvas unit on a screen of this size.
    float ComputeScale(glm::vec2 screen) const;
    /// Screen pixels per canvas unit at the last layout (or on the engine's screen before one).
    float Scale() const;
    /// The canvas's size in canvas units at the last layout.
    glm::vec2 Size() const { return size_; }
    /// Set the world camera (used by LookAtMainCamera).
    void SetWorldCamera(Camera* c);

    /// Record the scale and size of a layout pass (called by the UI layout).
    void SetLayout(float scale, glm::vec2 size) {
        scale_ = scale;
        size_ = size;
    }

private:
    float scale_ = 0.0f;
    glm::vec2 size_{0.0f};
};

}  // namespace rc
RC_ENUM_NAMES(rc::CanvasRenderMode, {{"ScreenSpace", rc::CanvasRenderMode::ScreenSpace},
                                     {"WorldSpace", rc::CanvasRenderMode::WorldSpace}});
RC_ENUM_NAMES(rc::CanvasScaleMode, {{"ConstantPixelSize", rc::CanvasScaleMode::ConstantPixelSize},
                                    {"ScaleWithScreenSize", rc::CanvasScaleMode::ScaleWithScreenSize}});
RC_ENUM_NAMES(rc::CanvasScreenMatch, {{"Expand", rc::CanvasScreenMatch::Expand},
                                      {"Shrink", rc::CanvasScreenMatch::Shrink},
                                      {"MatchWidthOrHeight", rc::CanvasScreenMatch::MatchWidthOrHeight}});
