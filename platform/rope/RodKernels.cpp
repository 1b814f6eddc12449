// The rod kernels once per SIMD target (Highway re-includes this file for each), with a
// dispatcher that picks the best target of the machine at run time. Within a colour batch the
// constraints share nothing, so each lane does one constraint with the same float operations in
// the same order as the solver's plain loops, and the results match them bit for bit: products
// and sums follow glm's quaternion and vector formulas term by term, the inverse square root is
// the same hardware estimate and Newton steps, and contraction into fused multiply-adds is off
// for this file. The tridiagonal sweeps of the bend-twist and edge solves stay scalar: each row
// depends on the one before.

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

HWY_BEFORE_NAMESPACE();
namespace rc::rodkernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

// ropemath::InvSqrt on every lane.
HWY_INLINE V InvSqrt(D d, V x) {
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    // These targets estimate without the hardware instruction the plain loops use: call it lane
    // by lane.
    float lanes[4];
    static_assert(hn::MaxLanes(D()) <= 4);
    hn::StoreU(x, d, lanes);
    for (size_t i = 0; i < hn::Lanes(d); ++i) lanes[i] = ropemath::InvSqrt(lanes[i]);
    return hn::LoadU(d, lanes);
#else
    const V half = hn::Set(d, 0.5f), threeHalves = hn::Set(d, 1.5f);
    V y = hn::ApproximateReciprocalSqrt(x);
    y = hn::Mul(y, hn::Sub(threeHalves, hn::Mul(hn::Mul(hn::Mul(half, x), y), y)));
#if HWY_ARCH_ARM
    y = hn::Mul(y, hn::Sub(threeHalves, hn::Mul(hn::Mul(hn::Mul(half, x), y), y)));
#endif
    return y;
#endif
}

// A quaternion on lanes.
struct Q {
    V w, x, y, z;
};

// ((w w + x x) + y y) + z z, as the plain loops sum.
HWY_INLINE V Norm2(const Q& q) {
    return hn::Add(hn::Add(hn::Add(hn::Mul(q.w, q.w), hn::Mul(q.x, q.x)), hn::Mul(q.y, q.y)),
                   hn::Mul(q.z, q.z));
}

HWY_INLINE Q Scaled(const Q& q, V s) {
    return {hn::Mul(q.w, s), hn::Mul(q.x, s), hn::Mul(q.y, s), hn::Mul(q.z, s)};
}

// a * b with glm's term order.
HWY_INLINE Q Mul(const Q& a, const Q& b) {
    return {
        hn::Sub(hn::Sub(hn::Sub(hn::Mul(a.w, b.w), hn::Mul(a.x, b.x)), hn::Mul(a.y, b.y)), hn::Mul(a.z, b.z)),
        hn::Sub(hn::Add(hn::Add(hn::Mul(a.w, b.x), hn::Mul(a.x, b.w)), hn::Mul(a.y, b.z)), hn::Mul(a.z, b.y)),
        hn::Sub(hn::Add(hn::Add(hn::Mul(a.w, b.y), hn::Mul(a.y, b.w)), hn::Mul(a.z, b.x)), hn::Mul(a.x, b.z)),
        hn::Sub(hn::Add(hn::Add(hn::Mul(a.w, b.z), hn::Mul(a.z, b.w)), hn::Mul(a.x, b.y)),
                hn::Mul(a.y, b.x))};
}

// (0, r) * q.
HWY_INLINE Q PureMul(V rx, V ry, V rz, const Q& q) {
    return {hn::Neg(hn::Add(hn::Add(hn::Mul(rx, q.x), hn::Mul(ry, q.y)), hn::Mul(rz, q.z))),
            hn::Sub(hn::Add(hn::Mul(q.w, rx), hn::Mul(ry, q.z)), hn::Mul(rz, q.y)),
            hn::Sub(hn::Add(hn::Mul(q.w, ry), hn::Mul(rz, q.x)), hn::Mul(rx, q.z)),
            hn::Sub(hn::Add(hn::Mul(q.w, rz), hn::Mul(rx, q.y)), hn::Mul(ry, q.x))};
}

// q + dq * s.
HWY_INLINE Q AddScaled(const Q& q, const Q& dq, V s) {
    return {hn::Add(q.w, hn::Mul(dq.w, s)), hn::Add(q.x, hn::Mul(dq.x, s)), hn::Add(q.y, hn::Mul(dq.y, s)),
            hn::Add(q.z, hn::Mul(dq.z, s))};
}

template <class M>
HWY_INLINE Q Select(M on, const Q& a, const Q& b) {
    return {hn::IfThenElse(on, a.w, b.w), hn::IfThenElse(on, a.x, b.x), hn::IfThenElse(on, a.y, b.y),
            hn::IfThenElse(on, a.z, b.z)};
}

HWY_INLINE Q LoadQ(D d, const plain::Soa& v, int k) {
    return {hn::LoadU(d, v.qw + k), hn::LoadU(d, v.qx + k), hn::LoadU(d, v.qy + k), hn::LoadU(d, v.qz + k)};
}

HWY_INLINE void StoreQ(D d, const Q& q, const plain::Soa& v, int k) {
    hn::StoreU(q.w, d, v.qw + k);
    hn::StoreU(q.x, d, v.qx + k);
    hn::StoreU(q.y, d, v.qy + k);
    hn::StoreU(q.z, d, v.qz + k);
}

#if HWY_TARGET != HWY_SCALAR
// The particle passes work on the 4-vectors as they lie, whole particles per vector: every
// component gets its own operation, so no lanes need reshuffling.
#if HWY_TARGET == HWY_AVX2
using DP = hn::FixedTag<float, 8>;  // two particles
HWY_INLINE hn::Vec<DP> PerParticle(DP dp, float a, float b) {
    const hn::Half<DP> dh;
    return hn::Combine(dp, hn::Set(dh, b), hn::Set(dh, a));
}
HWY_INLINE hn::Vec<DP> Repeat(DP dp, const glm::vec4& v) {
    const hn::Half<DP> dh;
    const hn::Vec<hn::Half<DP>> half = hn::LoadU(dh, &v.x);
    return hn::Combine(dp, half, half);
}
#else
using DP = hn::CappedTag<float, 4>;  // one particle
HWY_INLINE hn::Vec<DP> PerParticle(DP dp, float a, float) {
    return hn::Set(dp, a);
}
HWY_INLINE hn::Vec<DP> Repeat(DP dp, const glm::vec4& v) {
    return hn::LoadU(dp, &v.x);
}
#endif
constexpr int kParticlesPerVector = static_cast<int>(hn::MaxLanes(DP())) / 4;
static_assert(kParticlesPerVector == 1 || kParticlesPerVector == 2);

// Lanes of particles i, i + 1 whose inverse mass is not <= 0 (as the plain loops test).
HWY_INLINE hn::Mask<DP> Free(DP dp, const float* invMass, int i) {
    const float next = kParticlesPerVector > 1 ? invMass[i + 1] : 0.0f;
    return hn::Not(hn::Le(PerParticle(dp, invMass[i], next), hn::Zero(dp)));
}
#endif

#if HWY_TARGET != HWY_SCALAR
// plain::Carry on one 4-wide vector: the same operations on every component of a row at once,
// a third of the instructions on the sweep's dependency chain.
struct RowCarry {
    using D4 = hn::FixedTag<float, 4>;
    hn::Vec<D4> x;

    HWY_INLINE RowCarry() : x(hn::Zero(D4())) {}

    HWY_INLINE void Forward(const plain::Soa& v, int k, float w, float inv) {
        const D4 d4;
        float* row = v.d + 4 * k;
        x = hn::Mul(hn::Add(hn::LoadU(d4, row), hn::Mul(hn::Set(d4, w), x)), hn::Set(d4, inv));
        hn::StoreU(x, d4, row);
    }
    HWY_INLINE void Back(const plain::Soa& v, int k, float c) {
        const D4 d4;
        float* row = v.d + 4 * k;
        x = hn::Sub(hn::LoadU(d4, row), hn::Mul(hn::Set(d4, c), x));
        hn::StoreU(x, d4, row);
    }
};
#else
using RowCarry = plain::Carry;
#endif

// The back sweeps' lane work (turning segments, moving particles) runs this many blocks behind
// the sweep: its vector loads cannot take the rows from the sweep's stores still in flight and
// would wait for those to retire, holding up everything behind them.
constexpr int kBlocksBehind = 2;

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
    // per pair, the two scalar sweeps, then every segment's rotation. The sweeps are one long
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

// Right-hand sides of edges k .. k + lanes - 1; returns the segments' orientations.
HWY_INLINE Q EdgeRhsLanes(D d, const EdgeChain& c, const plain::Soa& v, int k) {
    const V two = hn::Set(d, 2.0f);
    Q q;
    V ax, ay, az, aw, bx, by, bz, bw;
    hn::LoadInterleaved4(d, &c.orientation[k].x, q.x, q.y, q.z, q.w);
    hn::LoadInterleaved4(d, &c.positions[k].x, ax, ay, az, aw);
    hn::LoadInterleaved4(d, &c.positions[k + 1].x, bx, by, bz, bw);
    const V r = hn::LoadU(d, c.restLength + k);
    const V d3x = hn::Mul(two, hn::Add(hn::Mul(q.x, q.z), hn::Mul(q.w, q.y)));
    const V d3y = hn::Mul(two, hn::Sub(hn::Mul(q.y, q.z), hn::Mul(q.w, q.x)));
    const V d3z =
        hn::Add(hn::Sub(hn::Sub(hn::Mul(q.w, q.w), hn::Mul(q.x, q.x)), hn::Mul(q.y, q.y)), hn::Mul(q.z, q.z));
    hn::StoreInterleaved4(hn::Sub(hn::Mul(r, d3x), hn::Sub(bx, ax)),
                          hn::Sub(hn::Mul(r, d3y), hn::Sub(by, ay)),
                          hn::Sub(hn::Mul(r, d3z), hn::Sub(bz, az)), hn::Zero(d), d, v.d + 4 * k);
    return q;
}

// Inner particles k .. k + lanes - 1 moved by w_k (lambda_(k-1) - lambda_k).
HWY_INLINE void EdgeMoveLanes(D d, const EdgeChain& c, const plain::Soa& v, int k) {
    float* pos = &c.positions[k].x;
    V x, y, z, w;
    hn::LoadInterleaved4(d, pos, x, y, z, w);
    const V m = hn::LoadU(d, c.invMass + k);
    V ax, ay, az, aw, bx, by, bz, bw;
    hn::LoadInterleaved4(d, v.d + 4 * (k - 1), ax, ay, az, aw);
    hn::LoadInterleaved4(d, v.d + 4 * k, bx, by, bz, bw);
    hn::StoreInterleaved4(hn::Add(x, hn::Mul(m, hn::Sub(ax, bx))), hn::Add(y, hn::Mul(m, hn::Sub(ay, by))),
                          hn::Add(z, hn::Mul(m, hn::Sub(az, bz))), w, d, pos);
}

// omega = 2 Im(q conj(p)) / h on every lane, the short way round (plus = 2 / h, minus = -2 / h).
HWY_INLINE void AngularVelocity(D d, const Q& q, const Q& p, V plus, V minus, V& ox, V& oy, V& oz) {
    const V dot =
        hn::Add(hn::Mul(q.w, p.w), hn::Add(hn::Add(hn::Mul(q.x, p.x), hn::Mul(q.y, p.y)), hn::Mul(q.z, p.z)));
    const V vx =
        hn::Sub(hn::Sub(hn::Mul(p.w, q.x), hn::Mul(q.w, p.x)), hn::Sub(hn::Mul(q.y, p.z), hn::Mul(p.y, q.z)));
    const V vy =
        hn::Sub(hn::Sub(hn::Mul(p.w, q.y), hn::Mul(q.w, p.y)), hn::Sub(hn::Mul(q.z, p.x), hn::Mul(p.z, q.x)));
    const V vz =
        hn::Sub(hn::Sub(hn::Mul(p.w, q.z), hn::Mul(q.w, p.z)), hn::Sub(hn::Mul(q.x, p.y), hn::Mul(p.x, q.y)));
    const V s = hn::IfThenElse(hn::Lt(dot, hn::Zero(d)), minus, plus);
    ox = hn::Mul(vx, s);
    oy = hn::Mul(vy, s);
    oz = hn::Mul(vz, s);
}

// The step constants on lanes, set once per pass (a loop storing floats could not keep reading
// them from the step in registers).
struct MotionLanes {
    V zero, keep, plus, minus, k2;  // plus = 2 / h, minus = -2 / h
#if HWY_TARGET != HWY_SCALAR
    hn::Vec<DP> invH, keepP, h, dv;  // per component of the particles' 4-vectors
#endif
};

HWY_INLINE MotionLanes MakeMotionLanes(D d, const MotionStep& st) {
    MotionLanes m;
    m.zero = hn::Zero(d);
    m.keep = hn::Set(d, st.keep);
    m.plus = hn::Set(d, 2.0f * st.invH);
    m.minus = hn::Set(d, -2.0f * st.invH);
    m.k2 = hn::Set(d, st.k2);
#if HWY_TARGET != HWY_SCALAR
    const DP dp;
    m.invH = hn::Set(dp, st.invH);
    m.keepP = hn::Set(dp, st.keep);
    m.h = hn::Set(dp, st.h);
    m.dv = Repeat(dp, st.dv);
#endif
    return m;
}

// Velocities of particles [begin, end) from the sub-step's motion and, with kPredict, their next
// prediction.
template <bool kPredict>
HWY_INLINE void MoveParticles(const MotionChain& c, const MotionStep& st, const MotionLanes& m, int begin,
                              int end) {
    int i = begin;
#if HWY_TARGET != HWY_SCALAR
    const DP dp;
    for (; i + kParticlesPerVector <= end; i += kParticlesPerVector) {
        float* pos = &c.positions[i].x;
        const auto x = hn::LoadU(dp, pos);
        const auto v = hn::Mul(hn::Sub(x, hn::LoadU(dp, &c.previous[i].x)), m.invH);
        hn::StoreU(v, dp, &c.velocities[i].x);
        if constexpr (kPredict) {
            hn::StoreU(x, dp, &c.previous[i].x);
            hn::StoreU(hn::IfThenElse(Free(dp, c.invMass, i),
                                      hn::Add(x, hn::Mul(hn::Mul(hn::Add(v, m.dv), m.keepP), m.h)), x),
                       dp, pos);
        }
    }
#else
    (void)m;
#endif
    for (; i < end; ++i) {
        if constexpr (kPredict)
            plain::MoveParticle(c, st, i);
        else
            plain::ParticleVelocity(c, st.invH, i);
    }
}

// Angular velocities of segments k .. k + lanes - 1 (orientations q) and, with kPredict, their
// next prediction.
template <bool kPredict>
HWY_INLINE void MoveSegmentsLanes(D d, const MotionChain& c, const MotionLanes& m, int k, const Q& q) {
    Q p;
    V ox, oy, oz;
    hn::LoadInterleaved4(d, &c.previousOrientation[k].x, p.x, p.y, p.z, p.w);
    AngularVelocity(d, q, p, m.plus, m.minus, ox, oy, oz);
    hn::StoreInterleaved3(ox, oy, oz, d, &c.angularVelocity[k].x);
    if constexpr (kPredict) {
        hn::StoreInterleaved4(q.x, q.y, q.z, q.w, d, &c.previousOrientation[k].x);
        const Q next =
            AddScaled(q, PureMul(hn::Mul(ox, m.keep), hn::Mul(oy, m.keep), hn::Mul(oz, m.keep), q), m.k2);
        const Q turned = Select(hn::Not(hn::Le(hn::LoadU(d, c.invInertia + k), m.zero)),
                                Scaled(next, InvSqrt(d, Norm2(next))), q);
        hn::StoreInterleaved4(turned.x, turned.y, turned.z, turned.w, d, &c.orientation[k].x);
    }
}

template <bool kPredict>
inline void MoveSegment(const MotionChain& c, const MotionStep& st, int k) {
    if constexpr (kPredict)
        plain::MoveSegment(c, st, k);
    else
        c.angularVelocity[k] = plain::AngularVelocity(c.orientation[k], c.previousOrientation[k], st.invH);
}

// The velocity pass of a whole chain (rods' segments too).
template <bool kPredict>
void MoveChain(const MotionChain& c, const MotionStep& st) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const MotionLanes m = MakeMotionLanes(d, st);
    MoveParticles<kPredict>(c, st, m, 0, c.particles);
    int k = 0;
    for (; k + lanes <= c.segments; k += lanes) {
        Q q;
        hn::LoadInterleaved4(d, &c.orientation[k].x, q.x, q.y, q.z, q.w);
        MoveSegmentsLanes<kPredict>(d, c, m, k, q);
    }
    for (; k < c.segments; ++k) MoveSegment<kPredict>(c, st, k);
}

// The direct edge solve, with the velocity pass in the shadow of its two scalar sweeps: each
// segment moves on once its edge's right-hand side has read its orientation, each particle once
// the back sweep has placed it. Neither sweep reads what the velocity pass writes.
template <bool kPredict>
void SolveEdgesThenMove(const EdgeChain& c, const MotionChain& mc, const MotionStep& st,
                        RodScratch& scratch) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const int n = c.segments;
    scratch.Reserve(n);
    const plain::Soa v = plain::View(scratch);
    const MotionLanes m = MakeMotionLanes(d, st);
    RowCarry carry;
    int k = 0;
    for (; k + lanes <= n; k += lanes) {
        // The segments' velocity pass between the block's rows rather than before them: it does
        // not hold up the rows behind it in the reorder window as long.
        const Q q = EdgeRhsLanes(d, c, v, k);
        for (int j = k; j < k + lanes / 2; ++j) carry.Forward(v, j, c.invMass[j], c.solveInv[j]);
        MoveSegmentsLanes<kPredict>(d, mc, m, k, q);
        for (int j = k + lanes / 2; j < k + lanes; ++j) carry.Forward(v, j, c.invMass[j], c.solveInv[j]);
    }
    for (; k < n; ++k) {
        plain::EdgeRhs(c, v, k);
        MoveSegment<kPredict>(mc, st, k);
        carry.Forward(v, k, c.invMass[k], c.solveInv[k]);
    }
    // Inner particles [moved, n) are moved; particle m needs lambda_(m-1) and lambda_m.
    int moved = n;
    for (k = n - 2; k >= 0; --k) {
        carry.Back(v, k, c.solveC[k]);
        if (moved - lanes >= k + 1 + kBlocksBehind * lanes) {
            moved -= lanes;
            EdgeMoveLanes(d, c, v, moved);
            MoveParticles<kPredict>(mc, st, m, moved, moved + lanes);
        }
    }
    k = 1;
    for (; k + lanes <= moved; k += lanes) EdgeMoveLanes(d, c, v, k);
    for (; k < moved; ++k) plain::EdgeMove(c, v, k);
    plain::EdgeMoveEnds(c, v);
    MoveParticles<kPredict>(mc, st, m, 0, moved);
    MoveParticles<kPredict>(mc, st, m, n, n + 1);
}

void SolveEdgesAndMoveImpl(const EdgeChain& c, const MotionChain& m, const MotionStep& step, bool predict,
                           RodScratch& scratch) {
    if (predict)
        SolveEdgesThenMove<true>(c, m, step, scratch);
    else
        SolveEdgesThenMove<false>(c, m, step, scratch);
}

void UpdateVelocitiesImpl(const MotionChain& c, float invH) {
    MoveChain<false>(c, {0.0f, invH, 0.0f, 0.0f, glm::vec4(0.0f)});
}

void UpdateAndPredictImpl(const MotionChain& c, const MotionStep& st) {
    MoveChain<true>(c, st);
}

void PredictImpl(const MotionChain& c, const MotionStep& st) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V zero = hn::Zero(d), keep = hn::Set(d, st.keep);
    int i = 0;
#if HWY_TARGET != HWY_SCALAR
    {
        const DP dp;
        const auto keepP = hn::Set(dp, st.keep), h = hn::Set(dp, st.h);
        const auto dv = Repeat(dp, st.dv);
        for (; i + kParticlesPerVector <= c.particles; i += kParticlesPerVector) {
            float* pos = &c.positions[i].x;
            float* vel = &c.velocities[i].x;
            const auto x = hn::LoadU(dp, pos), u = hn::LoadU(dp, vel);
            hn::StoreU(x, dp, &c.previous[i].x);
            const auto on = Free(dp, c.invMass, i);
            const auto v = hn::Mul(hn::Add(u, dv), keepP);
            hn::StoreU(hn::IfThenElse(on, v, u), dp, vel);
            hn::StoreU(hn::IfThenElse(on, hn::Add(x, hn::Mul(v, h)), x), dp, pos);
        }
    }
#endif
    for (; i < c.particles; ++i) plain::PredictParticle(c, st, i);
    if (c.segments == 0) return;
    const V k2 = hn::Set(d, st.k2);
    float* ori = &c.orientation[0].x;
    float* prevOri = &c.previousOrientation[0].x;
    float* omega = &c.angularVelocity[0].x;
    int k = 0;
    for (; k + lanes <= c.segments; k += lanes) {
        Q q;
        V ox, oy, oz;
        hn::LoadInterleaved4(d, ori + 4 * k, q.x, q.y, q.z, q.w);
        hn::LoadInterleaved3(d, omega + 3 * k, ox, oy, oz);
        hn::StoreInterleaved4(q.x, q.y, q.z, q.w, d, prevOri + 4 * k);
        const auto on = hn::Not(hn::Le(hn::LoadU(d, c.invInertia + k), zero));
        const V wx = hn::Mul(ox, keep), wy = hn::Mul(oy, keep), wz = hn::Mul(oz, keep);
        hn::StoreInterleaved3(hn::IfThenElse(on, wx, ox), hn::IfThenElse(on, wy, oy),
                              hn::IfThenElse(on, wz, oz), d, omega + 3 * k);
        const Q next = AddScaled(q, PureMul(wx, wy, wz, q), k2);
        const Q turned = Select(on, Scaled(next, InvSqrt(d, Norm2(next))), q);
        hn::StoreInterleaved4(turned.x, turned.y, turned.z, turned.w, d, ori + 4 * k);
    }
    for (; k < c.segments; ++k) plain::PredictSegment(c, st, k);
}

}  // namespace HWY_NAMESPACE
}  // namespace rc::rodkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rc::rodkernels {

HWY_EXPORT(SolveRodImpl);
HWY_EXPORT(SolveEdgesAndMoveImpl);
HWY_EXPORT(UpdateVelocitiesImpl);
HWY_EXPORT(UpdateAndPredictImpl);
HWY_EXPORT(PredictImpl);

bool Available() {
    return true;
}
void SolveRod(const RodChain& c, bool reverse, bool keepShape, RodScratch& scratch) {
    HWY_DYNAMIC_DISPATCH(SolveRodImpl)(c, reverse, keepShape, scratch);
}
void SolveEdgesAndMove(const EdgeChain& c, const MotionChain& m, const MotionStep& step, bool predict,
                       RodScratch& scratch) {
    HWY_DYNAMIC_DISPATCH(SolveEdgesAndMoveImpl)(c, m, step, predict, scratch);
}
void UpdateVelocities(const MotionChain& c, float invH) {
    HWY_DYNAMIC_DISPATCH(UpdateVelocitiesImpl)(c, invH);
}
void UpdateAndPredict(const MotionChain& c, const MotionStep& step) {
    HWY_DYNAMIC_DISPATCH(UpdateAndPredictImpl)(c, step);
}
void Predict(const MotionChain& c, const MotionStep& step) {
    HWY_DYNAMIC_DISPATCH(PredictImpl)(c, step);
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
void SolveEdgesAndMove(const EdgeChain&, const MotionChain&, const MotionStep&, bool, RodScratch&) {}
void UpdateVelocities(const MotionChain&, float) {}
void UpdateAndPredict(const MotionChain&, const MotionStep&) {}
void Predict(const MotionChain&, const MotionStep&) {}

}  // namespace rc::rodkernels

#endif
