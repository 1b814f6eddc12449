#pragma once
#include <glm/glm.hpp>

#include "platform/physics/PhysicsTypes.h"

namespace rc {

// Exact nearest-surface forms for the primitive shapes, in the shape's local frame (centred at
// the origin; capsules along y). Shared by the world's queries and the rope solver.

/// Nearest surface point of a sphere of radius r.
SurfacePoint SphereSurfacePoint(glm::vec3 p, float r);
/// Nearest surface point of a box with half extents h.
SurfacePoint BoxSurfacePoint(glm::vec3 p, glm::vec3 h);
/// Nearest surface point of a capsule along y: radius r, segment from -halfSegment to +halfSegment.
SurfacePoint CapsuleSurfacePoint(glm::vec3 p, float r, float halfSegment);
/// Nearest point to p on the segment ab; t receives its parameter in [0, 1] when not null.
glm::vec3 ClosestPointOnSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b, float* t = nullptr);
/// Nearest point to p on the triangle abc (its boundary included).
glm::vec3 ClosestPointOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c);

}  // namespace rc
