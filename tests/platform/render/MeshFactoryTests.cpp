/*
 * Checks generated meshes by their geometry, not by comparing vertex lists. Weld gives coincident
 * vertices one id, and Edges counts directed edges on those ids to show whether a surface is
 * closed. SignedVolume and Inside work on the raw triangles and show which way the surface faces
 * and where it is solid. The parameterized suite applies the edge and volume checks to the table
 * from Cases(); the later tests probe cavities, the quad's border and the MeshData operations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/MeshFactory.h"

namespace rc {
namespace {

using VertexKey = std::tuple<long, long, long>;

// Vertices at the same place (seams, hard edges) share one id, so topology can be checked across seams.
std::vector<uint32_t> Weld(const MeshData& m) {
    std::map<VertexKey, uint32_t> ids;
    std::vector<uint32_t> out(m.VertexCount());
    for (size_t i = 0; i < m.VertexCount(); ++i) {
        // Positions are rounded to a grid of 1e-4 units, so 0.5 and 0.50001 both become 5000 and
        // weld together.
        const glm::vec3 p = m.positions[i] * 1e4f;
        const VertexKey k{std::lround(p.x), std::lround(p.y), std::lround(p.z)};
        // emplace leaves an existing entry alone, so the current size becomes an id just for a
        // place not seen before, and ids run from 0 without gaps.
        out[i] = ids.emplace(k, uint32_t(ids.size())).first->second;
    }
    return out;
}

// Directed edge counts after welding; degenerate triangles are skipped.
std::map<std::pair<uint32_t, uint32_t>, int> Edges(const MeshData& m) {
    const auto w = Weld(m);
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const uint32_t v[3] = {w[m.indices[t]], w[m.indices[t + 1]], w[m.indices[t + 2]]};
        // With corners {0, 0, 1} the triangle would add the edges 0-0, 0-1 and 1-0, which say
        // nothing about the surface and would upset the counts.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;
        for (int e = 0; e < 3; ++e) ++edges[{v[e], v[(e + 1) % 3]}];
    }
    return edges;
}

// Each triangle and the origin span a tetrahedron of signed volume a·(b×c)/6. Over a closed mesh
// the parts outside the surface cancel, so the origin may lie anywhere. The sum is positive when
// triangles run counter-clockwise seen from outside, and negative when the mesh is inside out.
double SignedVolume(const MeshData& m) {
    double v = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const glm::dvec3 a(m.positions[m.indices[t]]), b(m.positions[m.indices[t + 1]]),
            c(m.positions[m.indices[t + 2]]);
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

// Inside test by ray parity along a direction that avoids edges.
bool Inside(const MeshData& m, glm::vec3 p) {
    const glm::vec3 d = glm::normalize(glm::vec3(1.0f, 0.0123f, 0.0371f));
    int hits = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                        c = m.positions[m.indices[t + 2]];
        const glm::vec3 e1 = b - a, e2 = c - a, h = glm::cross(d, e2);
        const float det = glm::dot(e1, h);
        // The ray runs parallel to the triangle's plane, and dividing by det below would blow up.
        if (std::abs(det) < 1e-12f) continue;
        const glm::vec3 s = p - a;
        const float u = glm::dot(s, h) / det;
        const glm::vec3 q = glm::cross(s, e1);
        const float v = glm::dot(d, q) / det;
        if (u < 0 || v < 0 || u + v > 1) continue;
        // The quotient is the distance along the ray, so triangles behind p are not counted. From
        // inside a wall the ray crosses one surface; from a cavity it enters and leaves the wall,
        // which makes two.
        if (glm::dot(e2, q) / det > 0) ++hits;
    }
    return hits % 2 == 1;
}

// Volume of a truncated cone; with r1 == r2 it reduces to the cylinder's pi * r * r * h.
float Frustum(float r1, float r2, float h) {
    return glm::pi<float>() * h / 3.0f * (r1 * r1 + r1 * r2 + r2 * r2);
}

// The volume is that of the ideal shape; a faceted mesh only comes close to it.
struct ClosedCase {
    const char* name;
    MeshData mesh;
    float volume;
};

// The parameter is an index into Cases().
class ClosedMeshes : public ::testing::TestWithParam<int> {};

std::vector<ClosedCase> Cases() {
    const float pi = glm::pi<float>();
    const CupShape cup;
    const FunnelShape f;
    // Hollow shapes are the outer solid less the cavity; the cup's cavity is shorter than the cup
    // by its floor. The short capsule asks for a height of 0.6, less than its diameter of 1, and
    // is expected to have the volume of a plain sphere.
    return {
        {"sphere", MeshFactory::Sphere(), 4.0f / 3.0f * pi * 0.125f},
        {"box", MeshFactory::Box({1, 2, 3}), 6.0f},
        {"cylinder", MeshFactory::Cylinder(), pi * 0.25f * 2.0f},
        {"capsule", MeshFactory::Capsule(), pi * 0.25f + 4.0f / 3.0f * pi * 0.125f},
        {"short capsule", MeshFactory::Capsule(0.5f, 0.6f), 4.0f / 3.0f * pi * 0.125f},
        {"cup", MeshFactory::Cup(cup),
         pi * cup.outerRadius * cup.outerRadius * cup.height -
             pi * (cup.outerRadius - cup.wall) * (cup.outerRadius - cup.wall) * (cup.height - cup.bottom)},
        {"funnel", MeshFactory::Funnel(f),
         Frustum(f.topRadius, f.bottomRadius, f.height) -
             Frustum(f.topRadius - f.wall, f.bottomRadius - f.wall, f.height)},
    };
}

TEST_P(ClosedMeshes, AreClosedOutwardFacingWithUnitNormals) {
    const ClosedCase c = Cases()[size_t(GetParam())];
    SCOPED_TRACE(c.name);
    const MeshData& m = c.mesh;
    ASSERT_TRUE(m.IsValid());
    ASSERT_GT(m.TriangleCount(), 0u);

    // Closed and consistently wound: every directed edge once, and its reverse once.
    const auto edges = Edges(m);
    for (const auto& [e, n] : edges) {
        ASSERT_EQ(n, 1) << "edge used twice in one direction";
        ASSERT_TRUE(edges.count({e.second, e.first})) << "open edge";
    }
    // Outward: positive volume close to the shape's.
    EXPECT_NEAR(SignedVolume(m), c.volume, c.volume * 0.03);

    for (size_t i = 0; i < m.VertexCount(); ++i) {
        ASSERT_NEAR(glm::length(m.normals[i]), 1.0f, 1e-4f);
        ASSERT_GE(m.uvs[i].x, -1e-6f);
        ASSERT_LE(m.uvs[i].x, 1 + 1e-6f);
        ASSERT_GE(m.uvs[i].y, -1e-6f);
        ASSERT_LE(m.uvs[i].y, 1 + 1e-6f);
    }
    // Shading normals agree with the faces they belong to.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const glm::vec3 a = m.positions[m.indices[t]];
        const glm::vec3 fn = glm::cross(m.positions[m.indices[t + 1]] - a, m.positions[m.indices[t + 2]] - a);
        // The cross product's length is twice the area, so a collapsed triangle has no direction
        // to compare with.
        if (glm::length(fn) < 1e-9f) continue;
        // Smooth normals lean away from the flat face, so only the sign is tested: less than 90
        // degrees apart.
        for (int k = 0; k < 3; ++k) ASSERT_GT(glm::dot(fn, m.normals[m.indices[t + k]]), 0.0f);
    }
}

// The range has to match the number of entries in Cases(): a case added there is not run until the
// end is raised, and a larger end would index past the vector.
INSTANTIATE_TEST_SUITE_P(All, ClosedMeshes, ::testing::Range(0, 7));

TEST(MeshFactory, CupIsHollowWithAFloor) {
    CupShape s;
    const MeshData m = MeshFactory::Cup(s);
    EXPECT_FALSE(Inside(m, {0, s.height * 0.6f, 0})) << "cavity";
    EXPECT_TRUE(Inside(m, {0, s.bottom * 0.5f, 0})) << "floor";
    EXPECT_TRUE(Inside(m, {s.outerRadius - s.wall * 0.5f, s.height * 0.5f, 0})) << "wall";
    EXPECT_FALSE(Inside(m, {0, s.height + 0.1f, 0}));
    glm::vec3 lo, hi;
    m.Bounds(lo, hi);
    EXPECT_NEAR(lo.y, 0.0f, 1e-5f);
    EXPECT_NEAR(hi.y, s.height, 1e-5f);
    EXPECT_NEAR(hi.x, s.outerRadius, 1e-5f);
}

TEST(MeshFactory, FunnelIsOpenAtBothEnds) {
    FunnelShape s;
    const MeshData m = MeshFactory::Funnel(s);
    EXPECT_FALSE(Inside(m, {0, s.height * 0.5f, 0}));
    // The wall is straight, so half-way up the outer radius is the mean of both ends; half a wall
    // further in is the middle of the material.
    const float r = (s.topRadius + s.bottomRadius) * 0.5f - s.wall * 0.5f;
    EXPECT_TRUE(Inside(m, {r, s.height * 0.5f, 0}));
}

TEST(MeshFactory, QuadFacesMinusZWithOneBoundaryLoop) {
    const MeshData m = MeshFactory::Quad({2, 1});
    ASSERT_TRUE(m.IsValid());
    int open = 0;
    const auto edges = Edges(m);
    // The diagonal is used once in each direction and does not count; the four sides have no
    // reverse.
    for (const auto& [e, n] : edges) open += edges.count({e.second, e.first}) ? 0 : 1;
    EXPECT_EQ(open, 4);
    const glm::vec3 fn = glm::cross(m.positions[m.indices[1]] - m.positions[m.indices[0]],
                                    m.positions[m.indices[2]] - m.positions[m.indices[0]]);
    EXPECT_LT(fn.z, 0.0f);
    for (const auto& n : m.normals) EXPECT_EQ(n, glm::vec3(0, 0, -1));
    glm::vec3 lo, hi;
    m.Bounds(lo, hi);
    EXPECT_EQ(lo, glm::vec3(-1, -0.5f, 0));
    EXPECT_EQ(hi, glm::vec3(1, 0.5f, 0));
}

TEST(MeshData, MirroringTransformKeepsTrianglesFacingOut) {
    MeshData m = MeshFactory::Box();
    // A negative scale on one axis reverses the winding. Without a matching swap of the indices
    // the volume would come out as -2.
    m.Transform(glm::scale(glm::mat4(1), glm::vec3(-2, 1, 1)));
    EXPECT_NEAR(SignedVolume(m), 2.0, 1e-5);
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const glm::vec3 a = m.positions[m.indices[t]];
        const glm::vec3 fn = glm::cross(m.positions[m.indices[t + 1]] - a, m.positions[m.indices[t + 2]] - a);
        EXPECT_GT(glm::dot(fn, m.normals[m.indices[t]]), 0.0f);
    }
}

TEST(MeshData, AppendShiftsIndicesAndValidityCatchesBadIndices) {
    MeshData a = MeshFactory::Quad();
    const MeshData b = MeshFactory::Box();
    a.Append(b);
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.VertexCount(), 4 + b.VertexCount());
    // The quad holds indices 0 to 5, so index 6 is the box's first, moved up by the quad's four
    // vertices.
    EXPECT_EQ(a.indices[6], 4 + b.indices[0]);
    // The vertex count is one past the last valid index. The two indices after it complete the
    // triangle, so the range is the only thing wrong.
    a.indices.push_back(uint32_t(a.VertexCount()));
    a.indices.push_back(0);
    a.indices.push_back(1);
    EXPECT_FALSE(a.IsValid());
    MeshData c = MeshFactory::Quad();
    // One texture coordinate fewer than there are positions.
    c.uvs.pop_back();
    EXPECT_FALSE(c.IsValid());
}

}  // namespace
}  // namespace rc
