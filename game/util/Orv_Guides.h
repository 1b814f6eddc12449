#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

/// Guides for placing things in a level: a wire box, a filled box and a sphere around the
/// object's position plus an offset, in one colour. They are drawn through the debug lines, so
/// they show only with the debug guides on (--debug-guides) and never touch play.
class Orv_Guides : public Component {
    RC_COMPONENT(Orv_Guides)
public:
    bool DrawRect = false;
    glm::vec3 RectBounds{1.0f};
    bool DrawWireRect = false;
    glm::vec3 RectWireBounds{1.0f};
    bool DrawSphere = false;
    float Radius = 0.5f;
    glm::vec4 GuidesColor{0.0f, 1.0f, 0.0f, 1.0f};
    glm::vec3 m_Offset{0.0f};

    void Update() override;
};

}  // namespace rc
