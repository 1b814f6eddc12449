#pragma once
#include <glm/glm.hpp>

#include "platform/render/RenderTypes.h"
#include "platform/scene/Reflect.h"

namespace rc {

/// Placement of a UI element inside its parent's rectangle, in canvas units (y up, origin at the
/// bottom left): anchors as fractions of the parent, a pivot as a fraction of the element itself,
/// a size added to the anchor span and an offset of the pivot from its anchor point. The object's
/// local scale scales the element (and its children) around the pivot.
class RectTransform : public Component {
    RC_COMPONENT(RectTransform)
public:
    glm::vec2 AnchorMin{0.5f, 0.5f};
    glm::vec2 AnchorMax{0.5f, 0.5f};
    glm::vec2 Pivot{0.5f, 0.5f};
    glm::vec2 SizeDelta{100.0f, 100.0f};
    glm::vec2 AnchoredPosition{0.0f, 0.0f};

    /// The element's rectangle inside a parent rectangle given the five placement values.
    static ScreenRect ComputeRect(const ScreenRect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                                  glm::vec2 pivot, glm::vec2 sizeDelta, glm::vec2 anchoredPosition);
    /// The pivot's position inside a rectangle.
    static glm::vec2 PivotPoint(const ScreenRect& rect, glm::vec2 pivot);

    /// This element's rectangle inside a parent rectangle.
    ScreenRect RectIn(const ScreenRect& parent) const;
    /// Set the pivot's offset from its anchor point.
    void SetAnchoredPosition(glm::vec2 p) { AnchoredPosition = p; }
    /// Set the size added to the anchor span.
    void SetSizeDelta(glm::vec2 s) { SizeDelta = s; }
};

}  // namespace rc
