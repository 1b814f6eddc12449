#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/RenderTypes.h"

namespace rc {

/// One vertex of a line ribbon: world position, uv (x along the line 0..1, y across -1..1), colour.
struct LineVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::u8vec4 color;
};

/// Turns polylines into camera-facing ribbons (two vertices per point) for lines and trails.
class RibbonBuilder {
public:
    /// Append the ribbon of a polyline seen from a camera position; fewer than two distinct points add
    /// nothing.
    static void Build(std::span<const glm::vec3> points, const LineStyle& style, const glm::vec3& cameraPos,
                      std::vector<LineVertex>& vertices, std::vector<uint32_t>& indices);
    /// The polyline without the points that lie within tolerance of the straight run from the last point kept
    /// to a later one; the first and last points stay.
    static void DropStraightRuns(std::span<const glm::vec3> points, float tolerance,
                                 std::vector<glm::vec3>& out);
    /// A colour as 8-bit RGBA.
    static glm::u8vec4 Pack(const glm::vec4& color);
};

}  // namespace rc
