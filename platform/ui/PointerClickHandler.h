#pragma once
#include <glm/glm.hpp>

namespace rc {

/// What the UI tells a click handler: which mouse button (0 primary, 1 secondary) and where.
struct PointerEventData {
    int button = 0;
    glm::vec2 position{0.0f};  ///< pixels, origin at the bottom left
};

/// Implemented by a component that takes clicks: the UI calls it when a press and a release of a
/// button both land on its object (or on a raycast target below it with no handler of its own).
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    /// A click on this element.
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};

}  // namespace rc
