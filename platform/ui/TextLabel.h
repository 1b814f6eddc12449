#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

enum class TextAlign { Left, Center, Right };

/// A text label: on the UI canvas (placed by its rect transform) or in the world (a quad
/// facing along the object's -z, `WorldHeight` units tall per line).
class TextLabel : public Component {
    RC_COMPONENT(TextLabel)
public:
    std::string Text;
    glm::vec4 Color{1.0f, 1.0f, 1.0f, 1.0f};
    float FontSize = 32.0f;     ///< pixels on the canvas
    bool Bold = false;
    TextAlign Align = TextAlign::Center;
    bool World = false;         ///< drawn in the world instead of on the canvas
    float WorldHeight = 0.5f;   ///< line height in world units when World
    bool Outline = false;

    /// Set the text.
    void SetText(const std::string& text) { Text = text; }
    /// Set the colour.
    void SetColor(const glm::vec4& c) { Color = c; }
};

}  // namespace rc
RC_ENUM_NAMES(rc::TextAlign, {{"Left", rc::TextAlign::Left}, {"Center", rc::TextAlign::Center}, {"Right", rc::TextAlign::Right}});
