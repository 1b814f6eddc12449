/*
 * Turns anchors, pivot, size delta and offset into a rectangle inside the parent's. The arithmetic
 * keeps no state and leaves out the local scale, which the layout applies afterwards around
 * PivotPoint.
 */
#include "platform/ui/RectTransform.h"

#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RectTransform, "RectTransform") {
    t.Field("AnchorMin", &RectTransform::AnchorMin)
        .Field("AnchorMax", &RectTransform::AnchorMax)
        .Field("Pivot", &RectTransform::Pivot)
        .Field("SizeDelta", &RectTransform::SizeDelta)
        .Field("AnchoredPosition", &RectTransform::AnchoredPosition);
}

ScreenRect RectTransform::ComputeRect(const ScreenRect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                                      glm::vec2 pivot, glm::vec2 sizeDelta, glm::vec2 anchoredPosition) {
    const glm::vec2 origin(parent.x, parent.y);
    const glm::vec2 size(parent.width, parent.height);
    const glm::vec2 lo = origin + size * anchorMin;
    const glm::vec2 hi = origin + size * anchorMax;
    // Equal anchors make the span zero, so sizeDelta is the whole size; anchors at 0 and 1 add it
    // to the parent's size.
    const glm::vec2 own = (hi - lo) + sizeDelta;
    // The pivot sits at its anchor point (the anchors' span interpolated by the pivot) plus the offset.
    const glm::vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    // For a parent 200 wide at x = 0, anchors and pivot 0.5, size 100 and offset 10, the pivot
    // lands at 110 and the left edge at 60.
    const glm::vec2 corner = pivotAt - own * pivot;
    return {corner.x, corner.y, own.x, own.y};
}

glm::vec2 RectTransform::PivotPoint(const ScreenRect& rect, glm::vec2 pivot) {
    return {rect.x + rect.width * pivot.x, rect.y + rect.height * pivot.y};
}

ScreenRect RectTransform::RectIn(const ScreenRect& parent) const {
    return ComputeRect(parent, AnchorMin, AnchorMax, Pivot, SizeDelta, AnchoredPosition);
}

}  // namespace rc
