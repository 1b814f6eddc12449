#pragma once
#include <functional>
#include <span>

#include <glm/glm.hpp>

#include "platform/render/Image.h"

namespace rc {

/// Signed distances of 2D shapes (negative inside) for drawing icons, and a rasteriser that turns a shape
/// into an anti-aliased white-on-transparent image. Coordinates are icon units: [-1, 1] on both axes, y up.
class Sdf2D {
public:
    using Shape = std::function<float(glm::vec2)>;

    /// Disc of radius r around c.
    static float Circle(glm::vec2 p, glm::vec2 c, float r);
    /// Box around c with half extents h and corner radius r.
    static float Box(glm::vec2 p, glm::vec2 c, glm::vec2 h, float r = 0.0f);
    /// Capsule around the segment a-b with radius r.
    static float Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r);
    /// Ring sector around c from angle a0 to a1 (radians, counter-clockwise) with round ends.
    static float Arc(glm::vec2 p, glm::vec2 c, float radius, float thickness, float a0, float a1);
    /// Convex or concave polygon (points in order).
    static float Polygon(glm::vec2 p, std::span<const glm::vec2> points);
    /// Ellipse around c with radii r (approximate distance, exact sign).
    static float Ellipse(glm::vec2 p, glm::vec2 c, glm::vec2 r);
    /// Five-pointed star of outer radius r, inner radius ratio k, one point up.
    static float Star5(glm::vec2 p, float r, float k);
    /// Rotate a point by an angle (radians) around c.
    static glm::vec2 Rotate(glm::vec2 p, float angle, glm::vec2 c = {0, 0});
    /// Smooth union of two distances with blend radius k.
    static float SmoothUnion(float a, float b, float k);

    /// Rasterise a shape into a size x size white image with anti-aliased alpha; an outline of the given
    /// width (icon units) in outlineColor surrounds it when outlineWidth > 0.
    static Image Rasterize(int size, const Shape& shape, float outlineWidth = 0.0f,
                           glm::u8vec4 outlineColor = {40, 40, 50, 255});
    /// Rasterise a soft shape: alpha falls from 1 at distance -inner to 0 at distance +outer.
    static Image RasterizeSoft(int size, const Shape& shape, float inner, float outer);
};

}  // namespace rc
