#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace rc {

/// Cross-section shape of an extruded tube: a closed loop of 2D points with outward normals,
/// around the origin, at radius 1 (scaled by the particle radius when extruded). As an asset
/// (sections/<name>.json): {"circle": 8} for a circle of 8 segments, or {"points": [[x, y], ...]}
/// for a loop in counter-clockwise order.
class RopeSection {
public:
    std::string id;  ///< asset id when loaded from the asset folder

    /// A circle of the given number of segments (at least 3).
    static RopeSection Circle(int segments);
    /// A section from points in loop order (counter-clockwise); normals from the edges.
    static RopeSection FromPoints(const std::vector<glm::vec2>& points);

    const std::vector<glm::vec2>& Points() const { return points_; }
    const std::vector<glm::vec2>& Normals() const { return normals_; }
    int Count() const { return static_cast<int>(points_.size()); }

private:
    std::vector<glm::vec2> points_;
    std::vector<glm::vec2> normals_;
};

}  // namespace rc
