// The rod kernels once per SIMD target (Highway re-includes this file for each), with a
// dispatcher that picks the best target of the machine at run time. Within a colour batch the
// constraints share nothing, so each lane does one constraint with the same float operations in
// the same order as the solver's plain loops, and the results match them bit for bit: products
// and sums follow glm's quaternion and vector formulas term by term, the inverse square root is
// the same hardware estimate and Newton steps, and contraction into fused multiply-adds is off
// for this file. The tridiagonal sweeps of the bend-twist and edge solves stay serial, each row
// depending on the one before; a row's three components share one 4-wide vector.
//
// This file holds the stretch-shear and bend-twist solve, RodMotionKernels.cpp the edge solve
// and the velocity passes, RodLanes-inl.h the lane helpers they share.

#ifndef RC_ROPE_ROD_KERNELS_SHARED
#define RC_ROPE_ROD_KERNELS_SHARED

#include <algorithm>

#include "platform/rope/RodKernelsPlain.h"

namespace rc::rodkernels {

void RodScratch::Reserve(int segments) {
    const size_t n = static_cast<size_t>(segments) + 1;
    if (stride >= n) return;
    stride = (n + 63) / 64 * 64 + 16;
    room.assign(11 * stride, 0.0f);
}

}  // namespace rc::rodkernels

#endif  // RC_ROPE_ROD_KERNELS_SHARED

#if defined(RC_HAVE_HWY)

// AVX-512's inverse square root estimate differs from the SSE/AVX one the plain loops use.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/rope/RodKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/rope/RodLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rc::rodkernels {
namespace HWY_NAMESPACE {

// Stretch-shear of segments k = parity, parity + 2, ... below n.
void StretchShears(D d, const plain::Soa& v, const RodChain& c, int parity) {
    const int n = c.segments;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V zero = hn::Zero(d), two = hn::Set(d, 2.0f);
    int k = parity;
    // A batch reads segments k .. k + 2 lanes - 1 (every other one is its own).
    for (; k + 2 * lanes <= n; k += 2 * lanes) {
        V xi, xj, yi, yj, zi, zj, wi, wj, inv, invO, ir, irO, rest, restO, wq, wqO;
        Q q, qO;
        hn::LoadInterleaved2(d, v.x + k, xi, xj);
        hn::LoadInterleaved2(d, v.y + k, yi, yj);
        hn::LoadInterleaved2(d, v.z + k, zi, zj);
        hn::LoadInterleaved2(d, c.invMass + k, wi, wj);
        hn::LoadInterleaved2(d, c.invDenom + k, inv, invO);
        hn::LoadInterleaved2(d, c.invRestLength + k, ir, irO);
        hn::LoadInterleaved2(d, c.restLength + k, rest, restO);
        hn::LoadInterleaved2(d, c.invInertia + k, wq, wqO);
        hn::LoadInterleaved2(d, v.qw + k, q.w, qO.w);
        hn::LoadInterleaved2(d, v.qx + k, q.x, qO.x);
        hn::LoadInterleaved2(d, v.qy + k, q.y, qO.y);
        hn::LoadInterleaved2(d, v.qz + k, q.z, qO.z);
        const auto on = hn::Ne(inv, zero);
        const V d3x = hn::Mul(two, hn::Add(hn::Mul(q.x, q.z), hn::Mul(q.w, q.y)));
        const V d3y = hn::Mul(two, hn::Sub(hn::Mul(q.y, q.z), hn::Mul(q.w, q.x)));
        const V d3z = hn::Add(hn::Sub(hn::Sub(hn::Mul(q.w, q.w), hn::Mul(q.x, q.x)), hn::Mul(q.y, q.y)),
                              hn::Mul(q.z, q.z));
        const V gx = hn::Mul(hn::Sub(hn::Mul(hn::Sub(xj, xi), ir), d3x), inv);
        const V gy = hn::Mul(hn::Sub(hn::Mul(hn::Sub(yj, yi), ir), d3y), inv);
        const V gz = hn::Mul(hn::Sub(hn::Mul(hn::Sub(zj, zi), ir), d3z), inv);
        const V nj = hn::Neg(wj);
        hn::StoreInterleaved2(hn::IfThenElse(on, hn::Add(xi, hn::Mul(wi, gx)), xi),
                              hn::IfThenElse(on, hn::Add(xj, hn::Mul(nj, gx)), xj), d, v.x + k);
        hn::StoreInterleaved2(hn::IfThenElse(on, hn::Add(yi, hn::Mul(wi, gy)), yi),
                              hn::IfThenElse(on, hn::Add(yj, hn::Mul(nj, gy)), yj), d, v.y + k);
        hn::StoreInterleaved2(hn::IfThenElse(on, hn::Add(zi, hn::Mul(wi, gz)), zi),
                              hn::IfThenElse(on, hn::Add(zj, hn::Mul(nj, gz)), zj), d, v.z + k);
        // (0, gamma) * (qz, -qy, qx, -qw).
        const Q e{q.z, hn::Neg(q.y), q.x, hn::Neg(q.w)};
        const Q dq = PureMul(gx, gy, gz, e);
        const V s = hn::Mul(hn::Mul(two, wq), rest);
        const Q turned = Select(hn::And(on, hn::Gt(wq, zero)), AddScaled(q, dq, s), q);
        hn::StoreInterleaved2(turned.w, qO.w, d, v.qw + k);
        hn::StoreInterleaved2(turned.x, qO.x, d, v.qx + k);
        hn::StoreInterleaved2(turned.y, qO.y, d, v.qy + k);
        hn::StoreInterleaved2(turned.z, qO.z, d, v.qz + k);
    }
    for (; k < n; k += 2) plain::StretchShear(v, c, k);
}

// Right-hand sides of bend-twist pairs k .. k + lanes - 1 (orientations normalised).
HWY_INLINE void BendRhsLanes(D d, const plain::Soa& v, const RodChain& c, int k, bool keepShape) {
    // Minus the sign of the short way round: 2 when e.w < 0, else -2.
    const V zero = hn::Zero(d), backward = hn::Set(d, 2.0f), forward = hn::Set(d, -2.0f);
    Q t = LoadQ(d, v, k);
    if (keepShape) {
        Q b;
        hn::LoadInterleaved4(d, &c.restDarboux[k].x, b.x, b.y, b.z, b.w);
        t = Mul(t, b);
    }
    const Q e = Mul(LoadQ(d, v, k + 1), Q{t.w, hn::Neg(t.x), hn::Neg(t.y), hn::Neg(t.z)});
    const V ns = hn::IfThenElse(hn::Lt(e.w, zero), backward, forward);
    hn::StoreInterleaved4(hn::Mul(ns, e.x), hn::Mul(ns, e.y), hn::Mul(ns, e.z), zero, d, v.d + 4 * k);
}

// Rotations of inner segments k .. k + lanes - 1 by w_k (lambda_(k-1) - lambda_k).
HWY_INLINE void RotateLanes(D d, const plain::Soa& v, const RodChain& c, int k) {
    const V zero = hn::Zero(d), half = hn::Set(d, 0.5f);
    const V w = hn::LoadU(d, c.invInertia + k);
    V ax, ay, az, aw, bx, by, bz, bw;
    hn::LoadInterleaved4(d, v.d + 4 * (k - 1), ax, ay, az, aw);
    hn::LoadInterleaved4(d, v.d + 4 * k, bx, by, bz, bw);
    const V rx = hn::Mul(w, hn::Sub(ax, bx));
    const V ry = hn::Mul(w, hn::Sub(ay, by));
    const V rz = hn::Mul(w, hn::Sub(az, bz));
    const Q q = LoadQ(d, v, k);
    const Q turned = AddScaled(q, PureMul(rx, ry, rz, q), half);
    StoreQ(d, Select(hn::Gt(w, zero), Scaled(turned, InvSqrt(d, Norm2(turned))), q), v, k);
}

// Particles i .. i + lanes - 1 into the coordinate arrays (w stays behind).
HWY_INLINE void GatherParticles(D d, const RodChain& c, const plain::Soa& v, int i) {
    V x, y, z, w;
    hn::LoadInterleaved4(d, &c.positions[i].x, x, y, z, w);
    hn::StoreU(x, d, v.x + i);
    hn::StoreU(y, d, v.y + i);
    hn::StoreU(z, d, v.z + i);
}

// Orientations k .. k + lanes - 1 into the coordinate arrays.
HWY_INLINE void GatherSegments(D d, const RodChain& c, const plain::Soa& v, int k) {
    Q q;
    hn::LoadInterleaved4(d, &c.orientation[k].x, q.x, q.y, q.z, q.w);
    StoreQ(d, q, v, k);
}

// Particles i .. i + lanes - 1 back into the 4-vectors.
HWY_INLINE void ScatterParticles(D d, const RodChain& c, const plain::Soa& v, int i) {
    float* pos = &c.positions[i].x;
    V x, y, z, w;
    hn::LoadInterleaved4(d, pos, x, y, z, w);
    hn::StoreInterleaved4(hn::LoadU(d, v.x + i), hn::LoadU(d, v.y + i), hn::LoadU(d, v.z + i), w, d, pos);
}

HWY_INLINE void ScatterSegments(D d, const RodChain& c, const plain::Soa& v, int k) {
    const Q q = LoadQ(d, v, k);
    hn::StoreInterleaved4(q.x, q.y, q.z, q.w, d, &c.orientation[k].x);
}

HWY_INLINE void NormaliseLanes(D d, const plain::Soa& v, int k) {
    const Q q = LoadQ(d, v, k);
    StoreQ(d, Scaled(q, InvSqrt(d, Norm2(q))), v, k);
}

void SolveRodImpl(const RodChain& c, bool reverse, bool keepShape, RodScratch& scratch) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const int n = c.segments;
    scratch.Reserve(n);
    const plain::Soa v = plain::View(scratch);
    // Into coordinate arrays: particles x, y, z (w stays behind), orientations w, x, y, z.
    int i = 0;
    for (; i + lanes <= n + 1; i += lanes) GatherParticles(d, c, v, i);
    for (; i <= n; ++i) {
        v.x[i] = c.positions[i].x;
        v.y[i] = c.positions[i].y;
        v.z[i] = c.positions[i].z;
    }
    int k = 0;
    for (; k + lanes <= n; k += lanes) GatherSegments(d, c, v, k);
    for (; k < n; ++k) {
        v.qw[k] = c.orientation[k].w;
        v.qx[k] = c.orientation[k].x;
        v.qy[k] = c.orientation[k].y;
        v.qz[k] = c.orientation[k].z;
    }

    // Red-black stretch-shear.
    for (int pass = 0; pass < 2; ++pass) StretchShears(d, v, c, reverse ? 1 - pass : pass);

    // Bend-twist: normalise (stretch-shear leaves orientations unnormalised), right-hand sides
    // per pair, the two sweeps, then every segment's rotation. The sweeps are one long
    // dependency chain; the lanes' work runs in its shadow: normalising, the right-hand sides
    // and writing the particles back on the way up, turning and writing the segments back on
    // the way down. Segments [0, normalised) are normalised, particles [0, out) written back.
    int normalised = 0, out = 0;
    auto normaliseTo = [&](int upto) {
        for (upto = std::min(upto, n); normalised < upto;) {
            if (normalised + lanes <= n) {
                NormaliseLanes(d, v, normalised);
                normalised += lanes;
            } else {
                plain::Normalise(v, normalised++);
            }
        }
    };
    // Segments [turned, n) are written back by the end of the bend-twist solve, the rest after.
    int turned = n;
    if (n > 1) {
        RowCarry carry;
        k = 0;
        for (; k + lanes <= n - 1; k += lanes) {
            // The right-hand sides read segments up to k + lanes; one block more is normalised ahead.
            normaliseTo(k + 2 * lanes + 1);
            if (out + lanes <= n + 1) {
                ScatterParticles(d, c, v, out);
                out += lanes;
            }
            BendRhsLanes(d, v, c, k, keepShape);
            for (int j = k; j < k + lanes; ++j) carry.Forward(v, j, c.invInertia[j], c.bendInv[j]);
        }
        normaliseTo(n);
        for (; k < n - 1; ++k) {
            plain::BendRhs(v, c.restDarboux, k, keepShape);
            carry.Forward(v, k, c.invInertia[k], c.bendInv[k]);
        }
        // Segment m needs lambda_(m-1) and lambda_m.
        turned = n - 1;
        for (k = n - 3; k >= 0; --k) {
            carry.Back(v, k, c.bendC[k]);
            if (turned - lanes >= k + 1 + kBlocksBehind * lanes) {
                turned -= lanes;
                RotateLanes(d, v, c, turned);
                ScatterSegments(d, c, v, turned);
            }
        }
        k = 1;
        for (; k + lanes <= turned; k += lanes) RotateLanes(d, v, c, k);
        for (; k < turned; ++k) plain::RotateMiddle(v, c, k);
        plain::RotateEnds(v, c);
        c.orientation[n - 1] = glm::quat(v.qw[n - 1], v.qx[n - 1], v.qy[n - 1], v.qz[n - 1]);
    } else {
        plain::Normalise(v, 0);
    }

    // The rest back into the 4-vectors and quaternions.
    for (; out + lanes <= n + 1; out += lanes) ScatterParticles(d, c, v, out);
    for (; out <= n; ++out) {
        c.positions[out].x = v.x[out];
        c.positions[out].y = v.y[out];
        c.positions[out].z = v.z[out];
    }
    k = 0;
    for (; k + lanes <= turned; k += lanes) ScatterSegments(d, c, v, k);
    for (; k < turned; ++k) c.orientation[k] = glm::quat(v.qw[k], v.qx[k], v.qy[k], v.qz[k]);
}

}  // namespace HWY_NAMESPACE
}  // namespace rc::rodkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rc::rodkernels {

HWY_EXPORT(SolveRodImpl);

bool Available() {
    return true;
}
void SolveRod(const RodChain& c, bool reverse, bool keepShape, RodScratch& scratch) {
    HWY_DYNAMIC_DISPATCH(SolveRodImpl)(c, reverse, keepShape, scratch);
}

}  // namespace rc::rodkernels
#endif  // HWY_ONCE

#else  // no SIMD library: the solver's plain loops run instead

namespace rc::rodkernels {

bool Available() {
    return false;
}
// Never called: with Available() false the solver runs its own plain loops.
void SolveRod(const RodChain&, bool, bool, RodScratch&) {}

}  // namespace rc::rodkernels

#endif
