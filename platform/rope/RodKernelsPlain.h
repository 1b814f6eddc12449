#pragma once
// The rod kernels' plain per-constraint forms: the fallback without SIMD and, lane by lane, the
// float operations that the SIMD kernels reproduce bit for bit.

#include "platform/rope/RodKernels.h"
#include "platform/rope/RopeMath.h"

namespace rc::rodkernels {

// The kernels read quaternions as four interleaved floats x, y, z, w.
static_assert(sizeof(glm::quat) == 4 * sizeof(float) && sizeof(glm::vec3) == 3 * sizeof(float));

namespace plain {

// The rod's coordinate arrays in the scratch, and the rows of its tridiagonal solves: row k's
// x, y, z and a zero at d + 4 k, so a sweep takes a whole row in one 4-wide operation.
struct Soa {
    float *x, *y, *z;
    float *qw, *qx, *qy, *qz;
    float* d;
};

inline Soa View(RodScratch& s) {
    float* a = s.room.data();
    const size_t n = s.stride;
    return {a, a + n, a + 2 * n, a + 3 * n, a + 4 * n, a + 5 * n, a + 6 * n, a + 7 * n};
}

// The plain forms of one constraint or segment each; they finish the lanes' leftovers and the
// rod's two end segments.

// q turned by angular velocity w over a step (k2 = h / 2), normalised.
inline glm::quat Turned(const glm::quat& q, float wx, float wy, float wz, float k2) {
    const float dw = -(wx * q.x + wy * q.y + wz * q.z);
    const float dx = q.w * wx + wy * q.z - wz * q.y;
    const float dy = q.w * wy + wz * q.x - wx * q.z;
    const float dz = q.w * wz + wx * q.y - wy * q.x;
    const float nw = q.w + dw * k2, nx = q.x + dx * k2, ny = q.y + dy * k2, nz = q.z + dz * k2;
    const float r = ropemath::InvSqrt(nw * nw + nx * nx + ny * ny + nz * nz);
    return glm::quat(nw * r, nx * r, ny * r, nz * r);
}

// Stretch-shear of segment k (particles k and k + 1): the edge over rest length should equal
// the segment's third director.
inline void StretchShear(const Soa& v, const RodChain& c, int k) {
    const float inv = c.invDenom[k];
    if (inv == 0.0f) return;
    const float wi = c.invMass[k], wj = c.invMass[k + 1], wq = c.invInertia[k];
    const float qw = v.qw[k], qx = v.qx[k], qy = v.qy[k], qz = v.qz[k];
    const float d3x = 2.0f * (qx * qz + qw * qy), d3y = 2.0f * (qy * qz - qw * qx);
    const float d3z = qw * qw - qx * qx - qy * qy + qz * qz;
    const float ir = c.invRestLength[k];
    const float gx = ((v.x[k + 1] - v.x[k]) * ir - d3x) * inv;
    const float gy = ((v.y[k + 1] - v.y[k]) * ir - d3y) * inv;
    const float gz = ((v.z[k + 1] - v.z[k]) * ir - d3z) * inv;
    v.x[k] = v.x[k] + wi * gx;
    v.y[k] = v.y[k] + wi * gy;
    v.z[k] = v.z[k] + wi * gz;
    const float nj = -wj;
    v.x[k + 1] = v.x[k + 1] + nj * gx;
    v.y[k + 1] = v.y[k + 1] + nj * gy;
    v.z[k + 1] = v.z[k + 1] + nj * gz;
    if (wq > 0.0f) {
        // q += (0, gamma) * q * conj(e3), scaled; q * conj(e3) = (qz, -qy, qx, -qw) as (w, x, y, z).
        const float ew = qz, ex = -qy, ey = qx, ez = -qw;
        const float dw = -(gx * ex + gy * ey + gz * ez);
        const float dx = ew * gx + gy * ez - gz * ey;
        const float dy = ew * gy + gz * ex - gx * ez;
        const float dz = ew * gz + gx * ey - gy * ex;
        const float s = 2.0f * wq * c.restLength[k];
        v.qw[k] = qw + dw * s;
        v.qx[k] = qx + dx * s;
        v.qy[k] = qy + dy * s;
        v.qz[k] = qz + dz * s;
    }
}

inline void Normalise(const Soa& v, int k) {
    const float qw = v.qw[k], qx = v.qx[k], qy = v.qy[k], qz = v.qz[k];
    const float s = ropemath::InvSqrt(qw * qw + qx * qx + qy * qy + qz * qz);
    v.qw[k] = qw * s;
    v.qx[k] = qx * s;
    v.qy[k] = qy * s;
    v.qz[k] = qz * s;
}

// Right-hand side of bend-twist pair k: minus the rotation vector of q(k+1) conj(q_k rest_k).
inline void BendRhs(const Soa& v, const glm::quat* rest, int k, bool keepShape) {
    const float aw = v.qw[k], ax = v.qx[k], ay = v.qy[k], az = v.qz[k];
    float tw = aw, tx = ax, ty = ay, tz = az;
    if (keepShape) {
        const glm::quat& b = rest[k];
        tw = aw * b.w - ax * b.x - ay * b.y - az * b.z;
        tx = aw * b.x + ax * b.w + ay * b.z - az * b.y;
        ty = aw * b.y + ay * b.w + az * b.x - ax * b.z;
        tz = aw * b.z + az * b.w + ax * b.y - ay * b.x;
    }
    const float cw = tw, cx = -tx, cy = -ty, cz = -tz;
    const float Aw = v.qw[k + 1], Ax = v.qx[k + 1], Ay = v.qy[k + 1], Az = v.qz[k + 1];
    const float ew = Aw * cw - Ax * cx - Ay * cy - Az * cz;
    const float ex = Aw * cx + Ax * cw + Ay * cz - Az * cy;
    const float ey = Aw * cy + Ay * cw + Az * cx - Ax * cz;
    const float ez = Aw * cz + Az * cw + Ax * cy - Ay * cx;
    const float ns = -(ew < 0.0f ? -2.0f : 2.0f);  // the short way round
    float* row = v.d + 4 * k;
    row[0] = ns * ex;
    row[1] = ns * ey;
    row[2] = ns * ez;
    row[3] = 0.0f;
}

// q_k turned by the small world rotation r: q += 0.5 (0, r) q, normalised.
inline void Rotate(const Soa& v, int k, float rx, float ry, float rz) {
    const float qw = v.qw[k], qx = v.qx[k], qy = v.qy[k], qz = v.qz[k];
    const float dw = -(rx * qx + ry * qy + rz * qz);
    const float dx = qw * rx + ry * qz - rz * qy;
    const float dy = qw * ry + rz * qx - rx * qz;
    const float dz = qw * rz + rx * qy - ry * qx;
    v.qw[k] = qw + 0.5f * dw;
    v.qx[k] = qx + 0.5f * dx;
    v.qy[k] = qy + 0.5f * dy;
    v.qz[k] = qz + 0.5f * dz;
    Normalise(v, k);
}

// The carried row of a tridiagonal sweep over the right-hand sides in the rows. It stays in
// registers: reading back the value just stored would add a store-to-load trip to every step of
// the sweep's dependency chain. (The SIMD kernels carry the row in one 4-wide vector with the
// same operations per component.)
struct Carry {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    // Forward substitution of row k: lambda_k = (rhs_k + w_k lambda_(k-1)) inv_k.
    void Forward(const Soa& v, int k, float w, float inv) {
        float* row = v.d + 4 * k;
        x = (row[0] + w * x) * inv;
        y = (row[1] + w * y) * inv;
        z = (row[2] + w * z) * inv;
        row[0] = x;
        row[1] = y;
        row[2] = z;
    }
    // Back substitution of row k: lambda_k -= c_k lambda_(k+1).
    void Back(const Soa& v, int k, float c) {
        float* row = v.d + 4 * k;
        x = row[0] - c * x;
        y = row[1] - c * y;
        z = row[2] - c * z;
        row[0] = x;
        row[1] = y;
        row[2] = z;
    }
};

// The rotations of the two end segments: a_0 = -w_0 lambda_0, a_(n-1) = w_(n-1) lambda_(n-2).
inline void RotateEnds(const Soa& v, const RodChain& c) {
    const int n = c.segments;
    const float* w = c.invInertia;
    if (w[0] > 0.0f) {
        const float s = -w[0];
        Rotate(v, 0, s * v.d[0], s * v.d[1], s * v.d[2]);
    }
    if (w[n - 1] > 0.0f) {
        const float s = w[n - 1];
        const float* row = v.d + 4 * (n - 2);
        Rotate(v, n - 1, s * row[0], s * row[1], s * row[2]);
    }
}

inline void RotateMiddle(const Soa& v, const RodChain& c, int k) {
    const float wk = c.invInertia[k];
    const float *a = v.d + 4 * (k - 1), *b = a + 4;
    if (wk > 0.0f) Rotate(v, k, wk * (a[0] - b[0]), wk * (a[1] - b[1]), wk * (a[2] - b[2]));
}

// Right-hand side of edge k: rest_k d3(q_k) - (x(k+1) - x(k)).
inline void EdgeRhs(const EdgeChain& c, const Soa& v, int k) {
    const glm::quat& q = c.orientation[k];
    const float r = c.restLength[k];
    const glm::vec4 &a = c.positions[k], &b = c.positions[k + 1];
    float* row = v.d + 4 * k;
    row[0] = r * (2.0f * (q.x * q.z + q.w * q.y)) - (b.x - a.x);
    row[1] = r * (2.0f * (q.y * q.z - q.w * q.x)) - (b.y - a.y);
    row[2] = r * (q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z) - (b.z - a.z);
    row[3] = 0.0f;
}

// dx_k = w_k (lambda_(k-1) - lambda_k) for an inner particle k.
inline void EdgeMove(const EdgeChain& c, const Soa& v, int k) {
    const float w = c.invMass[k];
    const float *a = v.d + 4 * (k - 1), *b = a + 4;
    glm::vec4& x = c.positions[k];
    x.x = x.x + w * (a[0] - b[0]);
    x.y = x.y + w * (a[1] - b[1]);
    x.z = x.z + w * (a[2] - b[2]);
}

// The two end particles: dx_0 = -w_0 lambda_0, dx_n = w_n lambda_(n-1).
inline void EdgeMoveEnds(const EdgeChain& c, const Soa& v) {
    const int n = c.segments;
    const float w0 = -c.invMass[0], wn = c.invMass[n];
    const float* last = v.d + 4 * (n - 1);
    glm::vec4 &a = c.positions[0], &b = c.positions[n];
    a.x = a.x + w0 * v.d[0];
    a.y = a.y + w0 * v.d[1];
    a.z = a.z + w0 * v.d[2];
    b.x = b.x + wn * last[0];
    b.y = b.y + wn * last[1];
    b.z = b.z + wn * last[2];
}

// One particle's velocity from the sub-step's motion (all four components).
inline void ParticleVelocity(const MotionChain& c, float invH, int i) {
    const glm::vec4 &x = c.positions[i], &p = c.previous[i];
    c.velocities[i] =
        glm::vec4((x.x - p.x) * invH, (x.y - p.y) * invH, (x.z - p.z) * invH, (x.w - p.w) * invH);
}

// One particle's velocity update and next prediction (all four components, as the solver's
// 4-wide vectors do).
inline void MoveParticle(const MotionChain& c, const MotionStep& st, int i) {
    const glm::vec4 x = c.positions[i];
    const glm::vec4 v((x.x - c.previous[i].x) * st.invH, (x.y - c.previous[i].y) * st.invH,
                      (x.z - c.previous[i].z) * st.invH, (x.w - c.previous[i].w) * st.invH);
    c.velocities[i] = v;
    c.previous[i] = x;
    if (c.invMass[i] <= 0.0f) return;
    c.positions[i] =
        glm::vec4(x.x + ((v.x + st.dv.x) * st.keep) * st.h, x.y + ((v.y + st.dv.y) * st.keep) * st.h,
                  x.z + ((v.z + st.dv.z) * st.keep) * st.h, x.w + ((v.w + st.dv.w) * st.keep) * st.h);
}

// One segment's angular velocity, omega = 2 Im(q conj(p)) / h the short way round, and its
// next predicted orientation.
inline glm::vec3 AngularVelocity(const glm::quat& q, const glm::quat& p, float invH) {
    const float dot = q.w * p.w + (q.x * p.x + q.y * p.y + q.z * p.z);
    const float vx = (p.w * q.x - q.w * p.x) - (q.y * p.z - p.y * q.z);
    const float vy = (p.w * q.y - q.w * p.y) - (q.z * p.x - p.z * q.x);
    const float vz = (p.w * q.z - q.w * p.z) - (q.x * p.y - p.x * q.y);
    const float s = (dot < 0.0f ? -2.0f : 2.0f) * invH;
    return glm::vec3(vx * s, vy * s, vz * s);
}

inline void MoveSegment(const MotionChain& c, const MotionStep& st, int k) {
    const glm::quat q = c.orientation[k];
    const glm::vec3 o = AngularVelocity(q, c.previousOrientation[k], st.invH);
    const float ox = o.x, oy = o.y, oz = o.z;
    c.angularVelocity[k] = o;
    c.previousOrientation[k] = q;
    if (c.invInertia[k] <= 0.0f) return;
    const float wx = ox * st.keep, wy = oy * st.keep, wz = oz * st.keep;
    c.orientation[k] = Turned(q, wx, wy, wz, st.k2);
}

// One particle's prediction: damped velocity with gravity, then a step along it.
inline void PredictParticle(const MotionChain& c, const MotionStep& st, int i) {
    const glm::vec4 x = c.positions[i];
    c.previous[i] = x;
    if (c.invMass[i] <= 0.0f) return;
    const glm::vec4 u = c.velocities[i];
    const glm::vec4 v((u.x + st.dv.x) * st.keep, (u.y + st.dv.y) * st.keep, (u.z + st.dv.z) * st.keep,
                      (u.w + st.dv.w) * st.keep);
    c.velocities[i] = v;
    c.positions[i] = glm::vec4(x.x + v.x * st.h, x.y + v.y * st.h, x.z + v.z * st.h, x.w + v.w * st.h);
}

// One segment's prediction: damped angular velocity, then the orientation turned along it.
inline void PredictSegment(const MotionChain& c, const MotionStep& st, int k) {
    const glm::quat q = c.orientation[k];
    c.previousOrientation[k] = q;
    if (c.invInertia[k] <= 0.0f) return;
    const glm::vec3 o = c.angularVelocity[k];
    const float wx = o.x * st.keep, wy = o.y * st.keep, wz = o.z * st.keep;
    c.angularVelocity[k] = glm::vec3(wx, wy, wz);
    c.orientation[k] = Turned(q, wx, wy, wz, st.k2);
}

}  // namespace plain

}  // namespace rc::rodkernels
