// The rod kernels' shared lane helpers, once per SIMD target: Highway includes this file again
// for each (hence the toggled guard instead of #pragma once). See RodKernels.cpp for how the
// lanes match the plain per-constraint forms bit for bit.

#if defined(RC_ROPE_ROD_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef RC_ROPE_ROD_LANES_INL_H_
#undef RC_ROPE_ROD_LANES_INL_H_
#else
#define RC_ROPE_ROD_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include "platform/rope/RodKernelsPlain.h"

HWY_BEFORE_NAMESPACE();
namespace rc::rodkernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

#include "platform/rope/LaneInvSqrt-inl.h"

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

}  // namespace HWY_NAMESPACE
}  // namespace rc::rodkernels
HWY_AFTER_NAMESPACE();

#endif  // RC_ROPE_ROD_LANES_INL_H_
