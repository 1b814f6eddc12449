#pragma once
#include <glm/glm.hpp>

namespace rc {

class Random;

/// Random points, drawn from the caller's random numbers (the engine's, for a reproducible run).
class OrvUtilities {
public:
    /// Each component uniform between the matching components of min and max, both ends
    /// included, drawn in the order x, y, z.
    static glm::vec3 RandBetween2Vectors(Random& rng, const glm::vec3& min, const glm::vec3& max);
    /// A uniform point on the horizontal circle (x-z plane) of a radius around a centre; angle 0
    /// lies on +z and a quarter turn on +x.
    static glm::vec3 RandomCircle(Random& rng, const glm::vec3& center, float radius);
};

}  // namespace rc
