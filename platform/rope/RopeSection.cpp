/*
 * Builds closed loops with one normal per point, the two lists running in parallel. On a unit
 * circle the normal equals the point itself.
 */
#include "platform/rope/RopeSection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rc {

RopeSection RopeSection::Circle(int segments) {
    RopeSection s;
    const int n = std::max(3, segments);
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
        s.points_.emplace_back(std::cos(a), std::sin(a));
        s.normals_.emplace_back(std::cos(a), std::sin(a));
    }
    return s;
}

RopeSection RopeSection::FromPoints(const std::vector<glm::vec2>& points) {
    RopeSection s;
    s.points_ = points;
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        // Vertex normal: average of the adjacent edges' outward normals.
        const glm::vec2 prev = points[(i + n - 1) % n], next = points[(i + 1) % n];
        const glm::vec2 e0 = points[i] - prev, e1 = next - points[i];
        // Edge normals are summed unscaled, so longer edges weigh more. Edges (2, 0) and (0, 2)
        // give (0, -2) + (2, 0) = (2, -2), pointing out of a counter-clockwise loop. Coincident
        // points fall back to (1, 0).
        glm::vec2 nrm = glm::vec2(e0.y, -e0.x) + glm::vec2(e1.y, -e1.x);
        const float l = glm::length(nrm);
        s.normals_.push_back(l > 1e-9f ? nrm / l : glm::vec2(1, 0));
    }
    return s;
}

}  // namespace rc
