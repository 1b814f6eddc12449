/*
 * Checks how a polyline becomes a camera-facing strip: two vertices per point, six indices per
 * segment, appended to the caller's arrays. Width, colour and uv.x all follow the share of arc
 * length covered so far, which the first test recomputes independently. The second test covers
 * input that has no length or no obvious sideways direction.
 */
#include <gtest/gtest.h>

#include "platform/render/RibbonBuilder.h"

namespace rc {
namespace {

TEST(RibbonBuilder, FacesTheCameraWithTaperedWidthAndBlendedColour) {
    const std::vector<glm::vec3> points = {{0, 0, 0}, {1, 0, 0}, {2, 0.5f, 0}, {3, 0.5f, 0}};
    LineStyle style;
    style.startWidth = 0.4f;
    style.endWidth = 0.0f;
    style.startColor = {1, 0, 0, 1};
    style.endColor = {0, 0, 1, 0};
    const glm::vec3 camera(1.5f, 0.2f, -10.0f);
    std::vector<LineVertex> v;
    std::vector<uint32_t> idx = {7};  // appends after existing content
    v.push_back({});
    RibbonBuilder::Build(points, style, camera, v, idx);
    ASSERT_EQ(v.size(), 1 + 2 * points.size());
    ASSERT_EQ(idx.size(), 1 + 6 * (points.size() - 1));
    // New indices count from the vertices already present: v held one, so the first index added is
    // 1 rather than 0.
    EXPECT_EQ(idx[1], 1u);
    for (uint32_t i : idx) EXPECT_LT(i, v.size());

    float total = 0;
    for (size_t i = 1; i < points.size(); ++i) total += glm::distance(points[i - 1], points[i]);
    float along = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) along += glm::distance(points[i - 1], points[i]);
        const LineVertex& a = v[1 + 2 * i];
        const LineVertex& b = v[2 + 2 * i];
        // The share is of length, not of point count: the second point lies at 1 / 3.118 = 0.321
        // instead of 1/3, so the width there is 0.4 * 0.679 = 0.272.
        const float t = along / total;
        EXPECT_NEAR(glm::distance(a.position, b.position), 0.4f * (1 - t), 1e-4f);
        EXPECT_NEAR(glm::distance((a.position + b.position) * 0.5f, points[i]), 0.0f, 1e-5f);
        // The last point has zero width, and normalizing a zero vector would give NaN. The tiny
        // offset avoids that, and the facing check skips this point because its side has no
        // meaning.
        const glm::vec3 side = glm::normalize(a.position - b.position + glm::vec3(1e-9f));
        if (i < points.size() - 1) {
            EXPECT_NEAR(glm::dot(side, glm::normalize(camera - points[i])), 0.0f, 1e-4f);
        }
        EXPECT_NEAR(a.uv.x, t, 1e-5f);
        EXPECT_EQ(a.uv.y, 1.0f);
        EXPECT_EQ(b.uv.y, -1.0f);
        EXPECT_EQ(a.color, RibbonBuilder::Pack(glm::mix(style.startColor, style.endColor, t)));
    }
}

TEST(RibbonBuilder, DegenerateLinesAddNothing) {
    std::vector<LineVertex> v;
    std::vector<uint32_t> idx;
    const glm::vec3 one[] = {{1, 2, 3}};
    const glm::vec3 same[] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    RibbonBuilder::Build(one, {}, {0, 0, -10}, v, idx);
    // Coincident points have a total length of zero, which would turn the arc-length share into 0
    // / 0.
    RibbonBuilder::Build(same, {}, {0, 0, -10}, v, idx);
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(idx.empty());
    // A line pointing straight at the camera still gets a finite ribbon.
    const glm::vec3 toward[] = {{0, 0, 0}, {0, 0, -1}, {0, 0, -2}};
    // Line and view direction are parallel here, so their cross product is zero and cannot supply
    // the ribbon's side.
    RibbonBuilder::Build(toward, {}, {0, 0, -10}, v, idx);
    ASSERT_EQ(v.size(), 6u);
    for (const auto& p : v) EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
}

}  // namespace
}  // namespace rc
