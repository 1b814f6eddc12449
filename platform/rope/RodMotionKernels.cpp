// The rod kernels of the edge solve and the velocity passes (of ropes too), once per SIMD
// target as in RodKernels.cpp, with the same bit-for-bit match to the plain per-particle and
// per-segment forms.

#include "platform/rope/RodKernelsPlain.h"

#if defined(RC_HAVE_HWY)

// AVX-512's inverse square root estimate differs from the SSE/AVX one the plain loops use.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/rope/RodMotionKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/rope/RodLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rc::rodkernels {
namespace HWY_NAMESPACE {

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

// The direct edge solve, with the velocity pass in the shadow of its two sweeps: each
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

HWY_EXPORT(SolveEdgesAndMoveImpl);
HWY_EXPORT(UpdateVelocitiesImpl);
HWY_EXPORT(UpdateAndPredictImpl);
HWY_EXPORT(PredictImpl);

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

// Never called: with Available() false the solver runs its own plain loops.
void SolveEdgesAndMove(const EdgeChain&, const MotionChain&, const MotionStep&, bool, RodScratch&) {}
void UpdateVelocities(const MotionChain&, float) {}
void UpdateAndPredict(const MotionChain&, const MotionStep&) {}
void Predict(const MotionChain&, const MotionStep&) {}

}  // namespace rc::rodkernels

#endif
