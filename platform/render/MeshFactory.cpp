/*
 * Builds triangle meshes in code. The round shapes describe a profile of radius and height with
 * normals and hand it to Lathe, which revolves it into rings and joins neighbouring rings with
 * strips of triangles. Lathe takes the winding from the profile normals, so a profile may run in
 * either direction as long as its normals point out of the surface. Box and Quad write their
 * vertices directly and have to order their corners themselves.
 */
#include "platform/render/MeshFactory.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

namespace rc {
namespace {

using P = LatheProfilePoint;

glm::vec2 Dir(float angle) {
    return {std::cos(angle), std::sin(angle)};
}

// Quarter or half circle arc of profile points around a centre, from angle a0 to a1.
void AddArc(std::vector<P>& out, glm::vec2 centre, float radius, float a0, float a1, int steps) {
    // Both ends are included, giving steps + 1 points; steps must be at least 1 because it
    // divides.
    for (int i = 0; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * float(i) / float(steps);
        glm::vec2 n = Dir(a);
        // The cosine of a float half pi is about -4e-8, not 0. Lathe recognises a pole by a radius
        // of exactly 0, so without snapping the tip would become a tiny ring.
        if (std::abs(n.x) < 1e-6f) n.x = 0.0f;
        glm::vec2 p = centre + n * radius;
        if (std::abs(p.x) < 1e-6f) p.x = 0.0f;
        out.push_back({p, n});
    }
}

}  // namespace

MeshData MeshFactory::Lathe(std::span<const LatheProfilePoint> profile, int segments, bool closedLoop) {
    MeshData mesh;
    segments = std::max(segments, 3);
    const size_t count = profile.size();
    // A single point has no strip to revolve, so the result is an empty mesh.
    if (count < 2) return mesh;

    // v runs along the profile by arc length.
    std::vector<float> v(count, 0.0f);
    for (size_t i = 1; i < count; ++i)
        v[i] = v[i - 1] + glm::distance(profile[i - 1].position, profile[i].position);
    // A profile whose points coincide has no length; dividing by 1 then leaves v at 0.
    const float total = v.back() > 0.0f ? v.back() : 1.0f;

    // One ring of vertices per profile point; a pole gets one vertex per segment so each fan triangle has its
    // own u.
    std::vector<uint32_t> ringStart(count);
    for (size_t i = 0; i < count; ++i) {
        const P& p = profile[i];
        ringStart[i] = uint32_t(mesh.VertexCount());
        const bool pole = p.position.x == 0.0f;
        // An ordinary ring repeats its first position at the end, because the seam needs both u =
        // 0 and u = 1. With 32 segments a ring has 33 vertices and a pole 32, each pole vertex
        // with its u in the middle of its triangle.
        const int ringVerts = pole ? segments : segments + 1;
        for (int j = 0; j < ringVerts; ++j) {
            const float u = pole ? (float(j) + 0.5f) / float(segments) : float(j) / float(segments);
            const float a = u * glm::two_pi<float>();
            // Exact values on the last column make it coincide with the first, where the rounded
            // sine of two pi would leave a hairline gap.
            const float c = (j == segments) ? 1.0f : std::cos(a);
            const float s = (j == segments) ? 0.0f : std::sin(a);
            const glm::vec3 pos(p.position.x * c, p.position.y, p.position.x * s);
            glm::vec3 n(p.normal.x * c, p.normal.y, p.normal.x * s);
            const float len = glm::length(n);
            n = len > 0.0f ? n / len : glm::vec3(0, 1, 0);
            mesh.AddVertex(pos, n, {u, v[i] / total});
        }
    }

    // A closed loop has one more strip, from the last point back to point 0 through the modulo
    // below.
    const size_t strips = closedLoop ? count : count - 1;
    for (size_t s = 0; s < strips; ++s) {
        const size_t i0 = s, i1 = (s + 1) % count;
        const P& a = profile[i0];
        const P& b = profile[i1];
        if (a.position == b.position) continue;  // hard edge
        const bool pa = a.position.x == 0.0f, pb = b.position.x == 0.0f;
        // A segment running along the axis sweeps no surface.
        if (pa && pb) continue;
        const uint32_t ra = ringStart[i0], rb = ringStart[i1];

        // Triangles of this strip, in a first winding; flipped below if they face against the normals.
        std::vector<uint32_t> tris;
        for (int j = 0; j < segments; ++j) {
            if (pa) {
                tris.insert(tris.end(), {ra + j, rb + j, rb + j + 1});
            } else if (pb) {
                tris.insert(tris.end(), {ra + j, rb + j, ra + j + 1});
            } else {
                tris.insert(tris.end(), {ra + j, rb + j, rb + j + 1, ra + j, rb + j + 1, ra + j + 1});
            }
        }
        // Decide the winding from the strip's first non-degenerate triangle against its vertex normals.
        bool flip = false;
        // One triangle can decide for the strip, as the others are the same shape turned around
        // the axis and listed in the same order. Slivers are passed over because their cross
        // product gives no reliable direction.
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            const glm::vec3& p0 = mesh.positions[tris[t]];
            const glm::vec3 fn =
                glm::cross(mesh.positions[tris[t + 1]] - p0, mesh.positions[tris[t + 2]] - p0);
            if (glm::dot(fn, fn) < 1e-20f) continue;
            const glm::vec3 vn =
                mesh.normals[tris[t]] + mesh.normals[tris[t + 1]] + mesh.normals[tris[t + 2]];
            flip = glm::dot(fn, vn) < 0.0f;
            break;
        }
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            if (flip)
                mesh.AddTriangle(tris[t], tris[t + 2], tris[t + 1]);
            else
                mesh.AddTriangle(tris[t], tris[t + 1], tris[t + 2]);
        }
    }
    return mesh;
}

MeshData MeshFactory::Sphere(float radius, int segments, int rings) {
    std::vector<P> profile;
    // Runs from the bottom pole to the top one. The default 16 rings give 17 points: two poles and
    // 15 full rings, or 2 * 32 + 15 * 33 = 559 vertices.
    AddArc(profile, {0, 0}, radius, -glm::half_pi<float>(), glm::half_pi<float>(), std::max(rings, 2));
    return Lathe(profile, segments, false);
}

MeshData MeshFactory::Box(glm::vec3 size) {
    MeshData mesh;
    const glm::vec3 h = size * 0.5f;
    struct Face {
        glm::vec3 n, u, v;
    };
    // u x v = n, so the corner order below runs counter-clockwise around the outward normal.
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        const uint32_t base = uint32_t(mesh.VertexCount());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            // The product is per component, so each axis scales by its own half size. For size (2,
            // 4, 6), the first corner of the +x face is (1, -1, 1) * (1, 2, 3) = (1, -2, 3).
            const glm::vec3 p = (f.n + f.u * c.x + f.v * c.y) * h;
            mesh.AddVertex(p, f.n, {c.x * 0.5f + 0.5f, c.y * 0.5f + 0.5f});
        }
        mesh.AddTriangle(base, base + 1, base + 2);
        mesh.AddTriangle(base, base + 2, base + 3);
    }
    return mesh;
}

MeshData MeshFactory::Cylinder(float radius, float height, int segments) {
    const float y = height * 0.5f;
    // Each rim position appears twice, once with the cap's normal and once with the side's, so
    // shading breaks sharply there. Of the five point pairs, Lathe skips the two equal ones and
    // builds bottom, side and top.
    const P profile[] = {
        {{0, -y}, {0, -1}},    {{radius, -y}, {0, -1}}, {{radius, -y}, {1, 0}},
        {{radius, y}, {1, 0}}, {{radius, y}, {0, 1}},   {{0, y}, {0, 1}},
    };
    return Lathe(profile, segments, false);
}

MeshData MeshFactory::Capsule(float radius, float height, int segments, int capRings) {
    // Half the length of the straight part: the defaults give 2 * 0.5 - 0.5 = 0.5. A height below
    // twice the radius gives 0, and the shape becomes a sphere of that radius.
    const float half = std::max(height * 0.5f - radius, 0.0f);
    capRings = std::max(capRings, 2);
    std::vector<P> profile;
    AddArc(profile, {0, -half}, radius, -glm::half_pi<float>(), 0.0f, capRings);
    if (half > 0.0f) {
        // The side wall needs no points of its own: it is the strip between the end of the lower
        // arc and the start of this one, whose normals both point straight out.
        AddArc(profile, {0, half}, radius, 0.0f, glm::half_pi<float>(), capRings);
    } else {
        std::vector<P> top;
        AddArc(top, {0, 0}, radius, 0.0f, glm::half_pi<float>(), capRings);
        // Both arcs contain the equator when they share a centre, so the second copy is left out.
        profile.insert(profile.end(), top.begin() + 1, top.end());
    }
    return Lathe(profile, segments, false);
}

MeshData MeshFactory::Cup(const CupShape& s) {
    const float r = s.outerRadius;
    // Keeps the inner radius at a tenth of the outer or more. std::clamp needs its lower limit not
    // to exceed the upper, so the radius and the height must both be above about 0.0011.
    const float wall = std::clamp(s.wall, 0.001f, r * 0.9f);
    const float bottom = std::clamp(s.bottom, 0.001f, s.height * 0.9f);
    // Lowered by the rim's radius so that the top of the rim lands at the full height: 1 - 0.03 =
    // 0.97 with the defaults.
    const float rimY = s.height - wall * 0.5f;  // centre of the rounded rim
    const float inner = r - wall;
    std::vector<P> profile = {
        {{0, 0}, {0, -1}},
        {{r, 0}, {0, -1}},
        {{r, 0}, {1, 0}},
    };
    // Outer wall runs into the half-round rim, which runs into the inner wall.
    AddArc(profile, {r - wall * 0.5f, rimY}, wall * 0.5f, 0.0f, glm::pi<float>(), std::max(s.rimSteps, 1));
    // Ends the inner wall; the same position follows with an upward normal to start the floor with
    // a hard edge.
    profile.push_back({{inner, bottom}, {-1, 0}});
    profile.push_back({{inner, bottom}, {0, 1}});
    profile.push_back({{0, bottom}, {0, 1}});
    return Lathe(profile, s.segments, false);
}

MeshData MeshFactory::Funnel(const FunnelShape& s) {
    // Staying below the smaller radius keeps the inner wall off the axis, where Lathe would close
    // the opening with a pole.
    const float w = std::clamp(s.wall, 0.001f, std::min(s.topRadius, s.bottomRadius) * 0.9f);
    // Perpendicular to the slanted wall. With the defaults the wall rises along (0.6, 1) and this
    // is (1, -0.6) normalised, about (0.86, -0.51), so the outside of a funnel widening upwards
    // faces slightly down.
    const glm::vec2 out = glm::normalize(glm::vec2(s.height, s.bottomRadius - s.topRadius));
    const P profile[] = {
        {{s.topRadius, s.height}, out},        {{s.bottomRadius, 0}, out},
        {{s.bottomRadius, 0}, {0, -1}},        {{s.bottomRadius - w, 0}, {0, -1}},
        {{s.bottomRadius - w, 0}, -out},       {{s.topRadius - w, s.height}, -out},
        {{s.topRadius - w, s.height}, {0, 1}}, {{s.topRadius, s.height}, {0, 1}},
    };
    // The last profile point lies on the first, so the closing strip is skipped as a hard edge,
    // leaving outer wall, bottom edge, inner wall and top edge.
    return Lathe(profile, s.segments, true);
}

MeshData MeshFactory::Quad(glm::vec2 size) {
    MeshData mesh;
    const glm::vec2 h = size * 0.5f;
    const glm::vec3 n(0, 0, -1);
    mesh.AddVertex({-h.x, -h.y, 0}, n, {0, 0});
    mesh.AddVertex({h.x, -h.y, 0}, n, {1, 0});
    mesh.AddVertex({h.x, h.y, 0}, n, {1, 1});
    mesh.AddVertex({-h.x, h.y, 0}, n, {0, 1});
    // The corners run counter-clockwise as seen from +z, so the indices go the other way round to
    // make the front face -z, matching the normal.
    mesh.AddTriangle(0, 2, 1);
    mesh.AddTriangle(0, 3, 2);
    return mesh;
}

}  // namespace rc
