/*
 * Builds tubes from hand-made point lists and checks the resulting vertex and index arrays, so no
 * world or solver is needed. Section, caps and scales are set on the mesh first, then Build turns
 * points, radii and optional arc lengths and torn flags into rings that the checks address by
 * fixed stride. A section of n sides gives n + 1 vertices per ring, since the seam vertex is
 * repeated.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rope/ExtrudedMesh.h"

namespace rc {
namespace {

TEST(ExtrudedMesh, BuildsAClosedTubeWithOutwardFacesAndScaledTexture) {
    ExtrudedMesh mesh;
    mesh.SetSection(std::make_shared<RopeSection>(RopeSection::Circle(6)));
    mesh.SetThicknessScale(2.0f);
    mesh.SetTextureScale({1.0f, 4.0f});
    // Points 1 and 2 are both bends, so each keeps its ring; on a straight run the count below
    // would drop to two rings.
    const std::vector<glm::vec3> pts = {{0, 0, 0}, {1, 0, 0}, {2, 0.5f, 0}, {3, 0.5f, 0}};
    const std::vector<float> radii(4, 0.1f);
    mesh.Build(pts, radii);

    const auto& pos = mesh.Positions();
    const auto& nrm = mesh.Normals();
    const auto& idx = mesh.Indices();
    // 4 rings of 7 (seam repeated) and two caps of 1 + 6.
    ASSERT_EQ(pos.size(), 4u * 7u + 2u * 7u);
    // Three gaps of 6 quads give 36 triangles and the caps 12 more: 48 triangles, 144 indices.
    ASSERT_EQ(idx.size(), (3u * 6u * 2u + 2u * 6u) * 3u);
    for (int j = 0; j < 7; ++j) {
        // Radius 0.1 times the thickness scale of 2.
        EXPECT_NEAR(glm::length(pos[j] - pts[0]), 0.2f, 1e-5f);
        EXPECT_NEAR(glm::length(pos[3 * 7 + j] - pts[3]), 0.2f, 1e-5f);
    }
    EXPECT_FLOAT_EQ(mesh.Uvs()[0].y, 0.0f);
    EXPECT_FLOAT_EQ(mesh.Uvs()[3 * 7].y, 4.0f);
    EXPECT_FLOAT_EQ(mesh.Uvs()[6].x, 1.0f);
    // Every triangle faces the way its vertices' normals point.
    for (size_t t = 0; t < idx.size(); t += 3) {
        const glm::vec3 face = glm::cross(pos[idx[t + 1]] - pos[idx[t]], pos[idx[t + 2]] - pos[idx[t]]);
        EXPECT_GT(glm::dot(face, nrm[idx[t]] + nrm[idx[t + 1]] + nrm[idx[t + 2]]), 0.0f)
            << "triangle " << t / 3;
    }
}

TEST(ExtrudedMesh, TornSegmentSplitsTheTube) {
    ExtrudedMesh mesh;
    mesh.SetSection(std::make_shared<RopeSection>(RopeSection::Circle(4)));
    mesh.SetCaps(false);
    const std::vector<glm::vec3> pts = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const std::vector<float> radii(4, 0.1f);
    // One flag per segment, not per point: entry 1 is the stretch between points 1 and 2.
    const std::vector<uint8_t> torn = {0, 1, 0};
    mesh.Build(pts, radii, {}, torn);
    // Two tubes of two rings each: no quad joins points 1 and 2.
    EXPECT_EQ(mesh.Positions().size(), 4u * 5u);
    EXPECT_EQ(mesh.Indices().size(), 2u * 4u * 6u);
    for (uint32_t i : mesh.Indices()) EXPECT_LT(mesh.Positions()[i].x, 3.5f);
    const uint64_t before = mesh.Version();
    // A single point spans no segment, so the old tube must vanish and the version must still
    // rise.
    mesh.Build(std::vector<glm::vec3>{{0, 0, 0}}, std::vector<float>{0.1f});
    EXPECT_TRUE(mesh.Positions().empty());
    EXPECT_GT(mesh.Version(), before);
}

// Points a straight, even run of one thickness passes through get no ring of their own; bends, thickness
// changes and uneven stretch keep theirs, and the kept rings carry the v of their own points.
TEST(ExtrudedMesh, StraightRunsGetRingsOnlyAtTheirEnds) {
    using V = std::vector<glm::vec3>;
    struct Case {
        const char* name;
        V points;
        std::vector<float> radii, arc;
        std::vector<float> ringXs;  // x of the kept rings' centres
    };
    const std::vector<float> thin(5, 0.1f);
    // In the last case the arc gaps are 1, 0.5, 0.5, 1: point 2 sits between equal gaps and is
    // dropped, while 1 and 3 stay.
    const Case cases[] = {
        {"straight", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, thin, {}, {0, 4}},
        {"bend", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 2, 0}}, thin, {}, {0, 2, 4}},
        {"slight wiggle", {{0, 0, 0}, {1, 0.005f, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, thin, {}, {0, 4}},
        {"thickening",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}},
         {0.1f, 0.1f, 0.1f, 0.2f, 0.2f},
         {},
         {0, 2, 3, 4}},
        {"uneven stretch",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}},
         thin,
         {0, 1, 1.5f, 2, 3},
         {0, 1, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtrudedMesh mesh;
        mesh.SetSection(std::make_shared<RopeSection>(RopeSection::Circle(4)));
        mesh.SetCaps(false);
        mesh.Build(c.points, c.radii, c.arc);
        const size_t rings = c.ringXs.size();
        // Must stop the test on a mismatch, because the loop below indexes by the expected ring
        // count.
        ASSERT_EQ(mesh.Positions().size(), rings * 5u);
        EXPECT_EQ(mesh.Indices().size(), (rings - 1) * 4u * 6u);
        const float total = c.arc.empty() ? 0.0f : c.arc.back();
        for (size_t r = 0; r < rings; ++r) {
            glm::vec3 centre(0.0f);
            // Averages four of the five vertices; counting the repeated seam would pull the centre
            // towards it.
            for (int j = 0; j < 4; ++j) centre += mesh.Positions()[r * 5 + size_t(j)] * 0.25f;
            EXPECT_NEAR(centre.x, c.ringXs[r], 1e-4f) << "ring " << r;
            if (total > 0.0f) {
                // Points lie at x = 0 to 4, so a ring's x is also its point index: x = 3 reads arc
                // 2 of 3, v = 0.667.
                const size_t k = size_t(std::lround(c.ringXs[r]));
                EXPECT_NEAR(mesh.Uvs()[r * 5].y, c.arc[k] / total, 1e-5f) << "ring " << r;
            }
        }
    }
}

}  // namespace
}  // namespace rc
