/*
 * Finds the nearest surface point, outward normal and signed distance (negative inside) for a
 * sphere, box and capsule, and the nearest point on a segment and a triangle. The capsule reduces
 * to a sphere around the nearest point of its axis, so it follows the sphere's sign rule. Nothing
 * is kept between calls.
 */
#include "platform/physics/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace rc {

SurfacePoint SphereSurfacePoint(glm::vec3 p, float r) {
    SurfacePoint s;
    const float d = glm::length(p);
    // At the centre p / d would divide by zero and no direction is nearer than another, so up is
    // picked.
    if (d < 1e-12f) {
        s.normal = {0.0f, 1.0f, 0.0f};
        s.point = s.normal * r;
        s.distance = -r;
        return s;
    }
    s.normal = p / d;
    s.point = s.normal * r;
    s.distance = d - r;
    return s;
}

SurfacePoint BoxSurfacePoint(glm::vec3 p, glm::vec3 h) {
    SurfacePoint s;
    // q holds the signed distance past the face on each axis. With h = (1, 1, 1), p = (0.5, 0, 0)
    // gives (-0.5, -1, -1): the largest is x, so the exit is the +x face at distance -0.5.
    const glm::vec3 q = glm::abs(p) - h;
    if (q.x > 0.0f || q.y > 0.0f || q.z > 0.0f) {
        s.point = glm::clamp(p, -h, h);
        const glm::vec3 diff = p - s.point;
        s.distance = glm::length(diff);
        s.normal = diff / s.distance;
        return s;
    }
    // Inside: leave through the nearest face.
    int axis = 0;
    if (q.y > q[axis]) axis = 1;
    if (q.z > q[axis]) axis = 2;
    const float side = p[axis] < 0.0f ? -1.0f : 1.0f;
    s.point = p;
    s.point[axis] = side * h[axis];
    s.normal = glm::vec3(0.0f);
    s.normal[axis] = side;
    s.distance = q[axis];
    return s;
}

SurfacePoint CapsuleSurfacePoint(glm::vec3 p, float r, float halfSegment) {
    const glm::vec3 axisPoint(0.0f, std::clamp(p.y, -halfSegment, halfSegment), 0.0f);
    SurfacePoint s = SphereSurfacePoint(p - axisPoint, r);
    // The sphere's fallback normal points up, along the capsule's axis, where the surface is not r
    // away.
    if (glm::length(p - axisPoint) < 1e-12f) s.normal = {1.0f, 0.0f, 0.0f};  // on the axis: leave sideways
    s.point = axisPoint + s.normal * r;
    return s;
}

glm::vec3 ClosestPointOnSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b, float* t) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    float u = len2 > 0.0f ? glm::dot(p - a, ab) / len2 : 0.0f;
    u = std::clamp(u, 0.0f, 1.0f);
    if (t) *t = u;
    return a + u * ab;
}

glm::vec3 ClosestPointOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // Voronoi regions of the vertices, edges and face, in turn.
    const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    // vc, vb and va are the unscaled weights of c, b and a; a weight at or below zero puts p
    // beyond the opposite edge.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float sum = va + vb + vc;
    if (std::fabs(sum) < 1e-30f) return a;  // degenerate triangle
    const float denom = 1.0f / sum;
    return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace rc
