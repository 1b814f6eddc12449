#pragma once
#include <algorithm>

#include <glm/glm.hpp>

namespace rc {

/// Closest points between a segment [a, b] and a shape. t is the segment parameter of the
/// segment's point, onShape the shape's point; normal points from the shape towards the segment;
/// distance is negative when the segment point lies inside the shape.
struct SegmentContact {
    float t = 0.0f;
    glm::vec3 onShape{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
};

namespace closest {

/// Parameter in [0, 1] of the point of [a, b] closest to p.
inline float SegmentParam(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p) {
    const glm::vec3 ab = b - a;
    const float l2 = glm::dot(ab, ab);
    if (l2 < 1e-12f) return 0.0f;
    return std::clamp(glm::dot(p - a, ab) / l2, 0.0f, 1.0f);
}
/// Parameters (s on [a0, a1], t on [b0, b1]) of the closest points of two segments.
void SegmentSegment(const glm::vec3& a0, const glm::vec3& a1, const glm::vec3& b0, const glm::vec3& b1,
                    float& s, float& t);
/// Point of triangle (p0, p1, p2) closest to p.
glm::vec3 PointTriangle(const glm::vec3& p, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2);

/// Segment against a sphere.
SegmentContact SegmentSphere(const glm::vec3& a, const glm::vec3& b, const glm::vec3& centre, float radius);
/// Segment against a capsule with axis [c0, c1].
SegmentContact SegmentCapsule(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c0,
                              const glm::vec3& c1, float radius);
/// Segment against a box given in its own frame (segment already transformed into it).
SegmentContact SegmentBoxLocal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& halfExtents);
/// Segment against a two-sided triangle.
SegmentContact SegmentTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p0,
                               const glm::vec3& p1, const glm::vec3& p2);

}  // namespace closest
}  // namespace rc
