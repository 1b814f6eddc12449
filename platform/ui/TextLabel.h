#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

enum class TextAlign { Left, Center, Right };

/// A text label: on the UI canvas (placed by its rect transform, or filling its parent without
/// one) or in the world (`World`: a quad on the object's local xy plane, `WorldHeight` units per
/// line, turned to face the camera's direction when `FaceCamera`).
class TextLabel : public Component {
    RC_COMPONENT(TextLabel)
public:
    /// Listed with its scene while enabled, so the UI finds it without a walk of the tree.
    void OnEnable() override;
    void OnDisable() override;
    std::string Text;
    glm::vec4 Color{1.0f, 1.0f, 1.0f, 1.0f};
    float FontSize = 32.0f;  ///< canvas units on the canvas
    bool Bold = false;
    TextAlign Align = TextAlign::Center;
    bool World = false;        ///< drawn in the world instead of on the canvas
    float WorldHeight = 0.5f;  ///< line height in world units when World
    bool Outline = false;
    glm::vec4 OutlineColor{0.16f, 0.20f, 0.42f, 1.0f};
    bool Shadow = false;      ///< a soft drop shadow below the glyphs
    bool ShrinkToFit = true;  ///< on the canvas: shrink the size so a line fits the rectangle's width
    bool FaceCamera = true;   ///< in the world: take the camera's rotation instead of the object's

    /// Set the text.
    void SetText(const std::string& text) { Text = text; }
    /// Set the colour.
    void SetColor(const glm::vec4& c) { Color = c; }
    /// Set the alpha, keeping red, green and blue.
    void SetAlpha(float a) { Color.a = a; }
};

}  // namespace rc
RC_ENUM_NAMES(rc::TextAlign, {{"Left", rc::TextAlign::Left},
                              {"Center", rc::TextAlign::Center},
                              {"Right", rc::TextAlign::Right}});
