#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

/// A sprite drawn over its element's rectangle, tinted by a colour. A raycast target takes the
/// pointer: presses over it go to the UI and not to the game below.
class UiImage : public Component {
    RC_COMPONENT(UiImage)
public:
    std::string Sprite = "ui/white";
    glm::vec4 Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool RaycastTarget = true;
    bool Sliced = false;          ///< nine-slice: the sprite's corners keep their size
    float BorderScale = 1.0f;     ///< canvas units per sprite pixel of the slice borders
    bool PreserveAspect = false;  ///< fit the sprite's aspect inside the rectangle

    /// Set the sprite by id ("ui/retry").
    void SetSprite(const std::string& id) { Sprite = id; }
    /// Set the colour (alpha included).
    void SetColor(const glm::vec4& c) { Color = c; }
    /// Set the alpha, keeping red, green and blue.
    void SetAlpha(float a) { Color.a = a; }
    /// The alpha.
    float Alpha() const { return Color.a; }
};

}  // namespace rc
