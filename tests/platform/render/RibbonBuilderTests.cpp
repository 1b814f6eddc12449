/*
 * Checks how a polyline becomes a camera-facing ribbon. Build first thins out straight runs, then
 * appends two vertices for each point left and six indices for each segment between them, so the
 * expected sizes follow from the number of points kept. Width, colour and uv.x follow the distance
 * travelled along the line, not the point index.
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
    EXPECT_EQ(idx[1], 1u);
    // The 7 already in the list is checked too; it passes because the four points, all bends or
    // ends, bring the vertex count to 9.
    for (uint32_t i : idx) EXPECT_LT(i, v.size());

    float total = 0;
    for (size_t i = 1; i < points.size(); ++i) total += glm::distance(points[i - 1], points[i]);
    float along = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) along += glm::distance(points[i - 1], points[i]);
        const LineVertex& a = v[1 + 2 * i];
        const LineVertex& b = v[2 + 2 * i];
        // The total length is about 3.118, so the second point has t = 1 / 3.118 = 0.32 and a
        // width of 0.4 * 0.68 = 0.27.
        const float t = along / total;
        EXPECT_NEAR(glm::distance(a.position, b.position), 0.4f * (1 - t), 1e-4f);
        EXPECT_NEAR(glm::distance((a.position + b.position) * 0.5f, points[i]), 0.0f, 1e-5f);
        // At the last point the width is 0 and both vertices coincide. The tiny offset avoids
        // normalizing a zero vector, and the resulting direction means nothing, so the facing
        // check below leaves that point out.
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
    RibbonBuilder::Build(same, {}, {0, 0, -10}, v, idx);
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(idx.empty());
    // A line pointing straight at the camera still gets a finite ribbon (its middle point dropped, as on
    // any straight run).
    const glm::vec3 toward[] = {{0, 0, 0}, {0, 0, -1}, {0, 0, -2}};
    // Both lists are still empty here, so the four vertices counted next belong to this line
    // alone: two for each end.
    RibbonBuilder::Build(toward, {}, {0, 0, -10}, v, idx);
    ASSERT_EQ(v.size(), 4u);
    for (const auto& p : v) EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
}

// Points on a straight run are dropped; bends, and points off the run by more than the tolerance, stay.
TEST(RibbonBuilder, StraightRunsKeepOnlyTheirEnds) {
    using V = std::vector<glm::vec3>;
    struct Case {
        const char* name;
        V points, kept;
    };
    // With a tolerance of 0.01, the slow curve loses its second point, just under 0.01 from the
    // chord to the third; a chord to the fourth would miss it by 0.02, so the third stays. When
    // doubling back, the middle point is on the same infinite line but beyond the end of the
    // segment, and dropping it would shorten the ribbon.
    const Case cases[] = {
        {"straight", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {5, 0, 0}}, {{0, 0, 0}, {5, 0, 0}}},
        {"within tolerance", {{0, 0, 0}, {1, 0.004f, 0}, {2, -0.004f, 0}, {3, 0, 0}}, {{0, 0, 0}, {3, 0, 0}}},
        {"one bend",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}},
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}},
        {"slow curve",
         {{0, 0, 0}, {1, 0, 0}, {2, 0.02f, 0}, {3, 0.06f, 0}, {4, 0.12f, 0}},
         {{0, 0, 0}, {2, 0.02f, 0}, {4, 0.12f, 0}}},
        {"doubling back", {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}},
        {"two points", {{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V kept;
        RibbonBuilder::DropStraightRuns(c.points, 0.01f, kept);
        EXPECT_EQ(kept, c.kept);
    }
    // The ribbon of a straight run of many points is the ribbon of its ends.
    LineStyle style;
    style.startWidth = 0.2f;
    V many;
    for (int i = 0; i <= 10; ++i) many.push_back({0.3f * float(i), 0, 0});
    std::vector<LineVertex> v;
    std::vector<uint32_t> idx;
    RibbonBuilder::Build(many, style, {1, 0, -10}, v, idx);
    ASSERT_EQ(v.size(), 4u);
    // Vertices 2 and 3 belong to the last kept point, at x = 0.3 * 10 = 3.
    EXPECT_NEAR(v[2].position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(v[0].position, v[1].position), 0.2f, 1e-5f);
}

}  // namespace
}  // namespace rc
