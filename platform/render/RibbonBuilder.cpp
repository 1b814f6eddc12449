/*
 * Expands a polyline into a strip of triangles whose width direction is worked out at each point
 * from the line's direction and the ray to the camera. Build first thins the input through
 * DropStraightRuns, measures the length along what is left, then writes two vertices per remaining
 * point and six indices per gap. It keeps no state and appends to the caller's arrays, so several
 * lines can share one pair of buffers.
 */
#include "platform/render/RibbonBuilder.h"

#include <algorithm>
#include <cmath>

namespace rc {

glm::u8vec4 RibbonBuilder::Pack(const glm::vec4& c) {
    // Adding 0.5 before the truncating conversion rounds to nearest: 0.5 becomes 127.5 + 0.5 =
    // 128, and 1.0 becomes 255.5, stored as 255.
    const glm::vec4 q = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
    return glm::u8vec4(q);
}

namespace {

float DistanceToSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // Coincident ends have no direction, so t stays 0 and the distance is measured to a.
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(p, a + ab * t);
}

}  // namespace

void RibbonBuilder::DropStraightRuns(std::span<const glm::vec3> points, float tolerance,
                                     std::vector<glm::vec3>& out) {
    out.clear();
    if (points.empty()) return;
    out.push_back(points[0]);
    size_t anchor = 0;
    for (size_t j = 2; j < points.size(); ++j) {
        bool straight = true;
        for (size_t k = anchor + 1; k < j && straight; ++k)
            straight = DistanceToSegment(points[k], points[anchor], points[j]) <= tolerance;
        if (straight) continue;
        // The run up to j - 1 passed on the previous turn, or is a single edge, so that point is
        // the farthest end that still holds.
        anchor = j - 1;
        out.push_back(points[anchor]);
    }
    if (points.size() > 1) out.push_back(points.back());
}

void RibbonBuilder::Build(std::span<const glm::vec3> input, const LineStyle& style,
                          const glm::vec3& cameraPos, std::vector<LineVertex>& vertices,
                          std::vector<uint32_t>& indices) {
    // Width and colour follow the length along the line, so the points a straight run passes within a
    // twentieth of the ribbon's width of change nothing that shows; each one dropped saves two triangles.
    std::vector<glm::vec3> kept;
    DropStraightRuns(input, 0.05f * std::max(style.startWidth, style.endWidth), kept);
    const std::span<const glm::vec3> points = kept;
    const size_t n = points.size();
    if (n < 2) return;
    std::vector<float> along(n, 0.0f);
    for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + glm::distance(points[i - 1], points[i]);
    const float total = along.back();
    // A line whose points all coincide would divide by zero in t below.
    if (total <= 1e-8f) return;

    const uint32_t base = uint32_t(vertices.size());
    glm::vec3 lastSide(0.0f);
    for (size_t i = 0; i < n; ++i) {
        // Tangent from the neighbours; the side is across it and across the view ray.
        const glm::vec3 prev = points[i > 0 ? i - 1 : i];
        const glm::vec3 next = points[i + 1 < n ? i + 1 : i];
        glm::vec3 tangent = next - prev;
        const float tl = glm::length(tangent);
        tangent = tl > 1e-8f ? tangent / tl : glm::vec3(1, 0, 0);
        const glm::vec3 view = cameraPos - points[i];
        glm::vec3 side = glm::cross(tangent, view);
        const float sl = glm::length(side);
        if (sl > 1e-8f) {
            side /= sl;
            if (glm::dot(side, lastSide) < 0.0f)
                side = -side;  // no twist where the line turns toward the camera
        } else {
            // Looking straight along the line leaves no side to compute, so the last one carries
            // on; the first point has none and takes +y.
            side = glm::dot(lastSide, lastSide) > 0.0f ? lastSide : glm::vec3(0, 1, 0);
        }
        lastSide = side;
        const float t = along[i] / total;
        const float half = 0.5f * (style.startWidth + (style.endWidth - style.startWidth) * t);
        const glm::u8vec4 color = Pack(glm::mix(style.startColor, style.endColor, t));
        vertices.push_back({points[i] + side * half, {t, 1.0f}, color});
        vertices.push_back({points[i] - side * half, {t, -1.0f}, color});
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const uint32_t a = base + i * 2;
        indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
}

}  // namespace rc
