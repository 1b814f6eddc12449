#pragma once
#include <glm/glm.hpp>

namespace rc {

/// The Oklab colour space (lightness L, green-red a, blue-yellow b): distances and blends in it
/// follow how bright and how colourful people see a colour, unlike blends of sRGB values.
class OkLab {
public:
    /// An sRGB colour (components 0..1, gamma encoded) in Oklab.
    static glm::vec3 FromSrgb(const glm::vec3& srgb);
    /// An Oklab colour in sRGB; components may leave 0..1 for colours outside the sRGB gamut.
    static glm::vec3 ToSrgb(const glm::vec3& lab);
    /// Lightness, chroma and hue (radians) of an sRGB colour.
    static glm::vec3 Lch(const glm::vec3& srgb);
    /// Blend two sRGB colours by t in lightness, chroma and hue (the shorter way round), so the
    /// colours between stay as light and as colourful as the ends; colours the screen cannot show
    /// lose chroma until they fit. Alpha blends linearly. t is clamped to 0..1.
    static glm::vec4 Mix(const glm::vec4& from, const glm::vec4& to, float t);
};

}  // namespace rc
