#pragma once
#include <glm/glm.hpp>

namespace rc {

/// Points on a jump arc from a start to an end point that rises `height` above the straight line
/// at its middle. The arc bulges along +y only.
class MathParabola {
public:
    /// The point at progress t: x (and z) run linearly from start to end with t clamped to [0, 1];
    /// y is the clamped straight line plus 4 * height * t * (1 - t) with t unclamped, so past the
    /// end the point keeps falling below the end point.
    static glm::vec3 Parabola(const glm::vec3& start, const glm::vec3& end, float height, float t);
    /// The same in the plane.
    static glm::vec2 Parabola(const glm::vec2& start, const glm::vec2& end, float height, float t);
};

}  // namespace rc
