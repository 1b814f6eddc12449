#pragma once
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

namespace rc {

/// One control point of a rod or rope path. Tangents are relative to the position: the curve
/// leaves the point towards position + outTangent and arrives from position + inTangent.
struct ControlPoint {
    glm::vec3 position{0.0f};
    glm::vec3 inTangent{0.0f};
    glm::vec3 outTangent{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float mass = 0.1f;              ///< mass of each particle generated at this point
    float rotationalMass = 0.01f;   ///< rotational mass of the rod segments next to this point
    float thickness = 1.0f;         ///< factor on the blueprint thickness (particle radius)
    uint32_t filter = 0xFFFF0001u;  ///< collision filter word of the particles
    glm::vec4 colour{1.0f};
    std::string name;
};

}  // namespace rc
