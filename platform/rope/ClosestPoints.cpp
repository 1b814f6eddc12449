/*
 * Finds where a segment comes closest to a sphere, capsule, box or triangle, and returns that as a
 * segment parameter, a point on the shape, a unit normal and a signed distance. The capsule and
 * triangle queries build on the segment-to-segment solve, while the sphere and box queries project
 * points onto the segment. The functions keep no state between calls. Each normal has a fallback
 * direction, so touching or degenerate input does not divide by zero.
 */
#include "platform/rope/ClosestPoints.h"

#include "platform/physics/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace rc::closest {
namespace {

// Compared with squared lengths, so it treats anything up to about 1e-6 long as a point.
constexpr float kTiny = 1e-12f;

glm::vec3 SafeNormal(const glm::vec3& d, const glm::vec3& fallback) {
    const float l2 = glm::dot(d, d);
    return l2 > kTiny ? d / std::sqrt(l2) : fallback;
}

}  // namespace

// Minimises the distance between a0 + s * d1 and b0 + t * d2: solve for s on the infinite lines,
// derive t from it, then clamp t and solve s again if t left its range. Segments too short to have
// a direction are handled first, because a and e are divisors below.
void SegmentSegment(const glm::vec3& a0, const glm::vec3& a1, const glm::vec3& b0, const glm::vec3& b1,
                    float& s, float& t) {
    const glm::vec3 d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    if (a < kTiny && e < kTiny) {
        s = t = 0.0f;
        return;
    }
    if (a < kTiny) {
        s = 0.0f;
        t = std::clamp(f / e, 0.0f, 1.0f);
        return;
    }
    const float c = glm::dot(d1, r);
    if (e < kTiny) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
        return;
    }
    const float b = glm::dot(d1, d2);
    const float denom = a * e - b * b;
    // denom equals a * e times the squared sine of the angle between the segments, so scaling the
    // threshold by a * e makes the parallel test independent of length. Parallel segments start
    // from s = 0 and rely on the clamping below: for (0,0)-(1,0) against (2,1)-(3,1), t comes out
    // as -2, is clamped to 0, and s becomes 1.
    s = denom > kTiny * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
    t = (b * s + f) / e;
    if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
    } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
    }
}

glm::vec3 PointTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    return ClosestPointOnTriangle(p, a, b, c);
}

// The radius does not affect which segment point is closest, so the centre alone decides t. A
// segment through the centre gets the up normal and distance -radius.
SegmentContact SegmentSphere(const glm::vec3& a, const glm::vec3& b, const glm::vec3& centre, float radius) {
    SegmentContact c;
    c.t = SegmentParam(a, b, centre);
    const glm::vec3 q = a + c.t * (b - a);
    const glm::vec3 d = q - centre;
    const float len = glm::length(d);
    c.normal = SafeNormal(d, glm::vec3(0, 1, 0));
    c.onShape = centre + c.normal * radius;
    c.distance = len - radius;
    return c;
}

SegmentContact SegmentCapsule(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c0,
                              const glm::vec3& c1, float radius) {
    float s, u;
    SegmentSegment(a, b, c0, c1, s, u);
    SegmentContact c;
    c.t = s;
    const glm::vec3 q = a + s * (b - a);
    const glm::vec3 axisPoint = c0 + u * (c1 - c0);
    const glm::vec3 d = q - axisPoint;
    c.normal = SafeNormal(d, glm::vec3(0, 1, 0));
    c.onShape = axisPoint + c.normal * radius;
    c.distance = glm::length(d) - radius;
    return c;
}

SegmentContact SegmentBoxLocal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& h) {
    SegmentContact c;
    // Clip the segment against the slabs: an overlap means the segment passes through the box.
    float t0 = 0.0f, t1 = 1.0f;
    const glm::vec3 d = b - a;
    bool inside = true;
    for (int i = 0; i < 3 && inside; ++i) {
        // Nearly parallel to this pair of faces: dividing by d[i] would be unstable, and the
        // segment is either between them along its whole length or misses the box.
        if (std::abs(d[i]) < 1e-9f) {
            if (a[i] < -h[i] || a[i] > h[i]) inside = false;
        } else {
            float ta = (-h[i] - a[i]) / d[i], tb = (h[i] - a[i]) / d[i];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 > t1) inside = false;
        }
    }
    // With h = (1,1,1) and a segment from (-2,0.5,0) to (2,0.5,0), the clip gives 0.25 to 0.75, so
    // t = 0.5. The +y face is nearest, giving onShape (0,1,0) and distance -0.5.
    if (inside) {
        // Deepest point: the clipped part's midpoint, pushed out through the nearest face.
        c.t = 0.5f * (t0 + t1);
        const glm::vec3 q = a + c.t * d;
        int axis = 0;
        float best = h.x - std::abs(q.x);
        for (int i = 1; i < 3; ++i) {
            const float depth = h[i] - std::abs(q[i]);
            if (depth < best) {
                best = depth;
                axis = i;
            }
        }
        c.normal = glm::vec3(0.0f);
        c.normal[axis] = q[axis] >= 0.0f ? 1.0f : -1.0f;
        c.onShape = q;
        c.onShape[axis] = c.normal[axis] * h[axis];
        c.distance = -best;
        return c;
    }
    // Separated: alternate projections between the convex box and the segment.
    float t = SegmentParam(a, b, glm::vec3(0.0f));
    glm::vec3 s(0.0f);
    // Neither projection can increase the gap, so stopping after six rounds still leaves a usable
    // pair.
    for (int it = 0; it < 6; ++it) {
        const glm::vec3 q = a + t * d;
        s = glm::clamp(q, -h, h);
        const float tn = SegmentParam(a, b, s);
        if (std::abs(tn - t) < 1e-5f) {
            t = tn;
            break;
        }
        t = tn;
    }
    const glm::vec3 q = a + t * d;
    // t may have moved since s was computed, so clamp again to keep the returned pair consistent.
    s = glm::clamp(q, -h, h);
    c.t = t;
    c.onShape = s;
    c.normal = SafeNormal(q - s, glm::vec3(0, 1, 0));
    c.distance = glm::length(q - s);
    return c;
}

SegmentContact SegmentTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p0,
                               const glm::vec3& p1, const glm::vec3& p2) {
    SegmentContact c;
    const glm::vec3 n = SafeNormal(glm::cross(p1 - p0, p2 - p0), glm::vec3(0, 1, 0));
    const float da = glm::dot(a - p0, n), db = glm::dot(b - p0, n);
    // Strictly opposite signs keep da - db away from zero; an endpoint exactly on the plane takes
    // the distance path below.
    if (da * db < 0.0f) {
        // The segment crosses the plane: if it pierces the triangle, push out on the side of
        // the endpoint nearer to the plane (the less penetrated side).
        const float t = da / (da - db);
        const glm::vec3 hit = a + t * (b - a);
        if (glm::length(PointTriangle(hit, p0, p1, p2) - hit) < 1e-6f) {
            const bool aNear = std::abs(da) < std::abs(db);
            c.t = aNear ? 0.0f : 1.0f;
            const float dn = aNear ? da : db;
            // The normal points to the far endpoint's side. With da = 0.1 and db = -0.9, t is 0,
            // the normal is -n and the distance is -0.1. onShape is a projected onto the plane,
            // not limited to the triangle's edges.
            c.normal = dn > 0.0f ? -n : n;
            const glm::vec3 q = aNear ? a : b;
            c.onShape = q - n * dn;
            c.distance = -std::abs(dn);
            return c;
        }
    }
    // Exact for separated pairs: best of the two endpoints against the face and the segment
    // against the three edges.
    float bestD2 = 3.4e38f;
    auto consider = [&](float t, const glm::vec3& s) {
        const glm::vec3 q = a + t * (b - a);
        const float d2 = glm::dot(q - s, q - s);
        if (d2 < bestD2) {
            bestD2 = d2;
            c.t = t;
            c.onShape = s;
        }
    };
    consider(0.0f, PointTriangle(a, p0, p1, p2));
    consider(1.0f, PointTriangle(b, p0, p1, p2));
    const glm::vec3* v[3] = {&p0, &p1, &p2};
    for (int e = 0; e < 3; ++e) {
        float s, u;
        SegmentSegment(a, b, *v[e], *v[(e + 1) % 3], s, u);
        consider(s, *v[e] + u * (*v[(e + 1) % 3] - *v[e]));
    }
    const glm::vec3 q = a + c.t * (b - a);
    const float side = glm::dot(q - p0, n);
    // When the points coincide, the face normal on the segment point's side stands in, which keeps
    // the triangle two-sided.
    c.normal = SafeNormal(q - c.onShape, side >= 0.0f ? n : -n);
    c.distance = std::sqrt(bestD2);
    return c;
}

}  // namespace rc::closest
