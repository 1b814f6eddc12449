/*
 * Turns draws from the caller's generator into points in a box or on a circle.
 */
#include "game/util/OrvUtilities.h"

#include <cmath>

#include "platform/core/Random.h"

namespace rc {

glm::vec3 OrvUtilities::RandBetween2Vectors(Random& rng, const glm::vec3& min, const glm::vec3& max) {
    // Separate statements keep the draws in a fixed order, on which a repeatable sequence depends.
    const float x = rng.Range(min.x, max.x);
    const float y = rng.Range(min.y, max.y);
    const float z = rng.Range(min.z, max.z);
    return {x, y, z};
}

glm::vec3 OrvUtilities::RandomCircle(Random& rng, const glm::vec3& center, float radius) {
    const float degrees = rng.Value() * 360.0f;
    const float a = glm::radians(degrees);
    // A draw of 0.25 is 90 degrees: sine 1 puts the point at center.x + radius, at the centre's
    // height.
    return {center.x + std::sin(a) * radius, center.y, center.z + std::cos(a) * radius};
}

}  // namespace rc
