/*
 * Builds a jump arc by adding a parabola in y to a straight-line interpolation.
 */
#include "game/util/MathParabola.h"

#include <algorithm>

namespace rc {
namespace {

float Arc(float height, float t) {
    return (-4.0f * height) * t * t + (4.0f * height) * t;
}

}  // namespace

glm::vec3 MathParabola::Parabola(const glm::vec3& start, const glm::vec3& end, float height, float t) {
    const float c = std::clamp(t, 0.0f, 1.0f);
    const glm::vec3 m = start + (end - start) * c;
    return {m.x, Arc(height, t) + m.y, m.z};
}

glm::vec2 MathParabola::Parabola(const glm::vec2& start, const glm::vec2& end, float height, float t) {
    const float c = std::clamp(t, 0.0f, 1.0f);
    const glm::vec2 m = start + (end - start) * c;
    return {m.x, Arc(height, t) + m.y};
}

}  // namespace rc
