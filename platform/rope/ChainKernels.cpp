// The chain kernels once per SIMD target (Highway re-includes this file for each), with a
// dispatcher that picks the best target of the machine at run time. Every lane does the same
// float operations in the same order as the plain loops, so results match them bit for bit:
// the sums of squares are taken in the order of the solver's 4-wide dot product, the inverse
// square root is the same hardware estimate and Newton steps, and contraction into fused
// multiply-adds is off for this file.

#ifndef RC_ROPE_CHAIN_KERNELS_SHARED
#define RC_ROPE_CHAIN_KERNELS_SHARED

#include "platform/rope/ChainKernels.h"

#include <algorithm>
#include <type_traits>

#include "platform/rope/RopeMath.h"

namespace rc::chainkernels {
namespace plain {

// The plain forms of one constraint each; they also finish the lanes' leftovers.

inline void Distance(ChainSoA v, const float* w, const float* rest, const float* invDenom, float* tension,
                     int k, float invH2) {
    const float inv = invDenom[k];
    if (inv == 0.0f) return;
    const float dx = v.x[k + 1] - v.x[k], dy = v.y[k + 1] - v.y[k], dz = v.z[k + 1] - v.z[k];
    const float l2 = (dx * dx + dz * dz) + dy * dy;
    if (l2 < 1e-18f) return;
    const float invLen = ropemath::InvSqrt(l2);
    const float dl = (l2 * invLen - rest[k]) * inv;
    const float s = dl * invLen;
    const float nx = dx * s, ny = dy * s, nz = dz * s;
    v.x[k] = v.x[k] + nx * w[k];
    v.y[k] = v.y[k] + ny * w[k];
    v.z[k] = v.z[k] + nz * w[k];
    v.x[k + 1] = v.x[k + 1] - nx * w[k + 1];
    v.y[k + 1] = v.y[k + 1] - ny * w[k + 1];
    v.z[k + 1] = v.z[k + 1] - nz * w[k + 1];
    tension[k] = std::max(tension[k], dl * invH2);
}

inline void Bend(ChainSoA v, const float* w, const float* invDenomBend, int k, float maxBending) {
    const float inv = invDenomBend[k];
    if (inv == 0.0f) return;
    constexpr float kThird = 1.0f / 3.0f;
    const float dx = v.x[k + 1] - ((v.x[k] + v.x[k + 1]) + v.x[k + 2]) * kThird;
    const float dy = v.y[k + 1] - ((v.y[k] + v.y[k + 1]) + v.y[k + 2]) * kThird;
    const float dz = v.z[k + 1] - ((v.z[k] + v.z[k + 1]) + v.z[k + 2]) * kThird;
    const float l2 = (dx * dx + dz * dz) + dy * dy;
    if (l2 <= maxBending * maxBending || l2 < 1e-18f) return;
    const float invLen = ropemath::InvSqrt(l2);
    const float f = (l2 * invLen - maxBending) * inv * invLen * kThird;
    const float ux = dx * f, uy = dy * f, uz = dz * f;
    const float w1 = 2.0f * w[k + 1];
    v.x[k] = v.x[k] + ux * w[k];
    v.y[k] = v.y[k] + uy * w[k];
    v.z[k] = v.z[k] + uz * w[k];
    v.x[k + 1] = v.x[k + 1] - ux * w1;
    v.y[k + 1] = v.y[k + 1] - uy * w1;
    v.z[k + 1] = v.z[k + 1] - uz * w1;
    v.x[k + 2] = v.x[k + 2] + ux * w[k + 2];
    v.y[k + 2] = v.y[k + 2] + uy * w[k + 2];
    v.z[k + 2] = v.z[k + 2] + uz * w[k + 2];
}

inline void Span(ChainSoA v, const float* w, const float* arc, int i, int span) {
    const int j = i + span;
    const float ws = w[i] + w[j];
    if (!(ws > 0.0f)) return;
    const float dx = v.x[j] - v.x[i], dy = v.y[j] - v.y[i], dz = v.z[j] - v.z[i];
    const float l2 = (dx * dx + dz * dz) + dy * dy;
    const float length = arc[j] - arc[i];
    if (!(l2 > length * length)) return;
    const float invLen = ropemath::InvSqrt(l2);
    const float s = (l2 * invLen - length) / ws * invLen;
    const float nx = dx * s, ny = dy * s, nz = dz * s;
    v.x[i] = v.x[i] + nx * w[i];
    v.y[i] = v.y[i] + ny * w[i];
    v.z[i] = v.z[i] + nz * w[i];
    v.x[j] = v.x[j] - nx * w[j];
    v.y[j] = v.y[j] - ny * w[j];
    v.z[j] = v.z[j] - nz * w[j];
}

// The pairs of one span colour block by block: pairs first .. first + span - 1 (those below count - span).
template <class Batch>
void SpanBlocks(int count, int span, int colour, Batch&& block) {
    for (int first = colour * span; first + span < count; first += 2 * span)
        block(first, std::min(span, count - span - first));
}

inline void Tether(glm::vec4& x, ropemath::V4 anchor, float length) {
    const ropemath::V4 xi = ropemath::Load(x);
    const ropemath::V4 d = xi - anchor;
    const float len2 = ropemath::Dot(d, d) + 1e-20f;
    // Branch-free: taut and slack tethers alternate unpredictably along a tight rope.
    const float inv = ropemath::InvSqrt(len2);
    const float pull = std::min(length * inv, 1.0f) - 1.0f;
    ropemath::Store(x, xi + d * pull);
}

}  // namespace plain

// Columns of the bending pass: x, y, z, inverse mass, bending denominator, three each.
constexpr int kColumns = 15;
// Column room beyond a chain's particles: a batch of the widest vectors (64 floats) reaches this
// far past them.
constexpr int kColumnPad = 64;

void ChainScratch::Reserve(int n) {
    // The coordinate arrays run on past the chain: the distance pass loads and stores its last
    // block of two vectors whole.
    if (static_cast<int>(x.size()) >= n + kColumnPad) return;
    x.resize(n + kColumnPad);
    y.resize(n + kColumnPad);
    z.resize(n + kColumnPad);
    columnStride = ((n + 2) / 3 + kColumnPad - 1) / kColumnPad * kColumnPad + kColumnPad;
    columns.assign(static_cast<size_t>(kColumns) * columnStride, 0.0f);
}

}  // namespace rc::chainkernels

#endif  // RC_ROPE_CHAIN_KERNELS_SHARED

#if defined(RC_HAVE_HWY)

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/rope/ChainKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace rc::chainkernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

// Up to this many constraints left at a chain's end cost less in their plain forms than one
// more batch, whose interleaved loads and stores take most of its time.
constexpr int kPlainTail = 2;

#include "platform/rope/LaneInvSqrt-inl.h"

// The solver's dot product order: (x x + z z) + y y.
template <class VT>
HWY_INLINE VT Length2(VT x, VT y, VT z) {
    return hn::Add(hn::Add(hn::Mul(x, x), hn::Mul(z, z)), hn::Mul(y, y));
}

// Narrower vectors for passes over fewer values than a full one holds.
using D8 = hn::CappedTag<float, 8>;
using D4 = hn::CappedTag<float, 4>;

void SplitImpl(const glm::vec4* from, int count, ChainSoA to) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const float* src = &from[0].x;
    auto batch = [&](int k) {
        V x, y, z, w;
        hn::LoadInterleaved4(d, src + 4 * k, x, y, z, w);
        hn::StoreU(x, d, to.x + k);
        hn::StoreU(y, d, to.y + k);
        hn::StoreU(z, d, to.z + k);
    };
    int k = 0;
    for (; k + lanes <= count; k += lanes) batch(k);
    // The rest in one batch ending at count: copying a particle twice changes nothing.
    if (k < count && count >= lanes) {
        batch(count - lanes);
        k = count;
    }
    for (; k < count; ++k) {
        to.x[k] = from[k].x;
        to.y[k] = from[k].y;
        to.z[k] = from[k].z;
    }
}

void JoinImpl(ChainSoA from, int count, glm::vec4* to) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    float* dst = &to[0].x;
    auto batch = [&](int k) {
        V x, y, z, w;
        hn::LoadInterleaved4(d, dst + 4 * k, x, y, z, w);
        hn::StoreInterleaved4(hn::LoadU(d, from.x + k), hn::LoadU(d, from.y + k), hn::LoadU(d, from.z + k), w,
                              d, dst + 4 * k);
    };
    int k = 0;
    for (; k + lanes <= count; k += lanes) batch(k);
    if (k < count && count >= lanes) {
        batch(count - lanes);
        k = count;
    }
    for (; k < count; ++k) {
        to[k].x = from.x[k];
        to[k].y = from.y[k];
        to[k].z = from.z[k];
    }
}

#include "platform/rope/ChainDistances-inl.h"

void SpansImpl(ChainSoA v, const float* w, const float* arc, int count, int span) {
    // Pairs b .. b + lanes - 1 (particles b.. and b + span..), those from `from` on.
    auto batch = [&](auto d, int b, int from) {
        using VT = hn::Vec<decltype(d)>;
        const VT zero = hn::Zero(d), laneIndex = hn::Iota(d, 0.0f);
        const auto fresh = hn::Ge(hn::Add(laneIndex, hn::Set(d, static_cast<float>(b))),
                                  hn::Set(d, static_cast<float>(from)));
        const int j = b + span;
        const VT xi = hn::LoadU(d, v.x + b), yi = hn::LoadU(d, v.y + b), zi = hn::LoadU(d, v.z + b);
        const VT xj = hn::LoadU(d, v.x + j), yj = hn::LoadU(d, v.y + j), zj = hn::LoadU(d, v.z + j);
        const VT wi = hn::LoadU(d, w + b), wj = hn::LoadU(d, w + j);
        const VT ws = hn::Add(wi, wj);
        const VT dx = hn::Sub(xj, xi), dy = hn::Sub(yj, yi), dz = hn::Sub(zj, zi);
        const VT l2 = Length2(dx, dy, dz);
        const VT length = hn::Sub(hn::LoadU(d, arc + j), hn::LoadU(d, arc + b));
        const auto on = hn::And(fresh, hn::And(hn::Gt(ws, zero), hn::Gt(l2, hn::Mul(length, length))));
        // Slack spans (a hanging rope's usual state) change nothing.
        if (hn::AllFalse(d, on)) return;
        const VT invLen = InvSqrt(d, l2);
        // Lanes left out may divide by zero; their results are dropped.
        const VT s = hn::Mul(
            hn::Div(hn::Sub(hn::Mul(l2, invLen), length), hn::IfThenElse(on, ws, hn::Set(d, 1.0f))), invLen);
        const VT nx = hn::Mul(dx, s), ny = hn::Mul(dy, s), nz = hn::Mul(dz, s);
        hn::StoreU(hn::IfThenElse(on, hn::Add(xi, hn::Mul(nx, wi)), xi), d, v.x + b);
        hn::StoreU(hn::IfThenElse(on, hn::Add(yi, hn::Mul(ny, wi)), yi), d, v.y + b);
        hn::StoreU(hn::IfThenElse(on, hn::Add(zi, hn::Mul(nz, wi)), zi), d, v.z + b);
        hn::StoreU(hn::IfThenElse(on, hn::Sub(xj, hn::Mul(nx, wj)), xj), d, v.x + j);
        hn::StoreU(hn::IfThenElse(on, hn::Sub(yj, hn::Mul(ny, wj)), yj), d, v.y + j);
        hn::StoreU(hn::IfThenElse(on, hn::Sub(zj, hn::Mul(nz, wj)), zj), d, v.z + j);
    };
    // Batches of the widest vectors that fit the block: a batch must not reach the block's second
    // half, and fewer pairs than a vector's lanes take narrower ones.
    auto run = [&](auto d, int first, int pairs, int& k) {
        const int lanes = static_cast<int>(hn::Lanes(d));
        if (span < lanes || k > 0) return;
        for (; k + lanes <= pairs; k += lanes) batch(d, first + k, first + k);
        if (k < pairs && pairs >= lanes) {
            batch(d, first + pairs - lanes, first + k);
            k = pairs;
        }
    };
    for (int colour = 0; colour < 2; ++colour) {
        plain::SpanBlocks(count, span, colour, [&](int first, int pairs) {
            int k = 0;
            run(D(), first, pairs, k);
            run(D8(), first, pairs, k);
            run(D4(), first, pairs, k);
            for (; k < pairs; ++k) plain::Span(v, w, arc, first + k, span);
        });
    }
}

// A tether batch reads at most lanes - 1 lengths past either end of its run.
static_assert(HWY_MAX_BYTES / sizeof(float) <= kTetherLengthPad + 1);

// One pull towards an anchor on every lane: std::min(length / |d|, 1) - 1 along d.
HWY_INLINE void Pull(D d, V& px, V& py, V& pz, V& pw, V ax, V ay, V az, V aw, V length) {
    const V one = hn::Set(d, 1.0f), tiny = hn::Set(d, 1e-20f);
    const V dx = hn::Sub(px, ax), dy = hn::Sub(py, ay), dz = hn::Sub(pz, az), dw = hn::Sub(pw, aw);
    // The 4-wide dot product: (x x + z z) + (y y + w w).
    const V len2 = hn::Add(
        hn::Add(hn::Add(hn::Mul(dx, dx), hn::Mul(dz, dz)), hn::Add(hn::Mul(dy, dy), hn::Mul(dw, dw))), tiny);
    const V inv = InvSqrt(d, len2);
    const V a = hn::Mul(length, inv);
    const V pull = hn::Sub(hn::IfThenElse(hn::Lt(one, a), one, a), one);
    px = hn::Add(px, hn::Mul(dx, pull));
    py = hn::Add(py, hn::Mul(dy, pull));
    pz = hn::Add(pz, hn::Mul(dz, pull));
    pw = hn::Add(pw, hn::Mul(dw, pull));
}

// Tethers to one anchor, or to two (lengths2 set) one after the other on each particle. Up to
// before particles ahead of x[0] and after past x[count - 1] may be loaded and stored back
// unchanged: batches then start where the chain's other passes start theirs (before counts from
// the chain's first particle), so they read whole vectors those passes stored.
void TetherPass(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, const float* lengths2,
                const glm::vec4& anchor2, int before, int after) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V ax = hn::Set(d, anchor.x), ay = hn::Set(d, anchor.y), az = hn::Set(d, anchor.z);
    const V aw = hn::Set(d, anchor.w);
    const V bx = hn::Set(d, anchor2.x), by = hn::Set(d, anchor2.y), bz = hn::Set(d, anchor2.z);
    const V bw = hn::Set(d, anchor2.w);
    float* p = &x[0].x;
    // Tethers b .. b + lanes - 1, those in [from, to).
    auto batch = [&](int b, int from, int to) {
        const auto on = hn::AndNot(hn::FirstN(d, static_cast<size_t>(std::max(0, from - b))),
                                   hn::FirstN(d, static_cast<size_t>(std::max(0, to - b))));
        V px, py, pz, pw;
        hn::LoadInterleaved4(d, p + 4 * b, px, py, pz, pw);
        V qx = px, qy = py, qz = pz, qw = pw;
        Pull(d, qx, qy, qz, qw, ax, ay, az, aw, hn::LoadU(d, lengths + b));
        if (lengths2) Pull(d, qx, qy, qz, qw, bx, by, bz, bw, hn::LoadU(d, lengths2 + b));
        hn::StoreInterleaved4(hn::IfThenElse(on, qx, px), hn::IfThenElse(on, qy, py),
                              hn::IfThenElse(on, qz, pz), hn::IfThenElse(on, qw, pw), d, p + 4 * b);
    };
    // Whole batches need no lane mask; one or two anchors chosen outside the loop.
    auto whole = [&](int b, auto two) {
        V px, py, pz, pw;
        hn::LoadInterleaved4(d, p + 4 * b, px, py, pz, pw);
        Pull(d, px, py, pz, pw, ax, ay, az, aw, hn::LoadU(d, lengths + b));
        if constexpr (decltype(two)::value)
            Pull(d, px, py, pz, pw, bx, by, bz, bw, hn::LoadU(d, lengths2 + b));
        hn::StoreInterleaved4(px, py, pz, pw, d, p + 4 * b);
    };
    const int lead = before % lanes, trail = std::min(after, lanes - 1);
    int k = 0;
    if (lead > 0 && lanes - lead <= count + trail) {
        batch(-lead, 0, std::min(count, lanes - lead));
        k = lanes - lead;
    }
    if (lengths2)
        for (; k + lanes <= count; k += lanes) whole(k, std::true_type{});
    else
        for (; k + lanes <= count; k += lanes) whole(k, std::false_type{});
    // The rest in one more batch: on past count into the chain, or else ending at count with its
    // lanes before k left alone.
    if (k < count && k + lanes <= count + trail) {
        batch(k, k, count);
        k = count;
    } else if (k + kPlainTail < count && count >= lanes) {
        batch(count - lanes, k, count);
        k = count;
    }
    const ropemath::V4 a = ropemath::Load(anchor), a2 = ropemath::Load(anchor2);
    for (; k < count; ++k) {
        plain::Tether(x[k], a, lengths[k]);
        if (lengths2) plain::Tether(x[k], a2, lengths2[k]);
    }
}

void TethersImpl(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, int before,
                 int after) {
    TetherPass(x, count, lengths, anchor, nullptr, anchor, before, after);
}

void Tethers2Impl(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor,
                  const float* lengths2, const glm::vec4& anchor2, int before, int after) {
    TetherPass(x, count, lengths, anchor, lengths2, anchor2, before, after);
}

// A rope's passes in one call: one dispatch per chain and sub-step instead of one per pass.
void SolveRopeImpl(const RopeChain& c, ChainScratch& scratch) {
    scratch.Reserve(c.particles);
    const ChainSoA x = scratch.View();
    const int n = c.segments;
    SplitImpl(c.positions, c.particles, x);
    DistancesImpl(x, c.invMass, c.rest, c.invDenom, c.tension, n, c.invH2);
    if (c.arc) SpansImpl(x, c.invMass, c.arc, c.particles, c.span);
    BendsImpl(x, c.invMass, c.invDenomBend, n, c.maxBending, scratch);
    JoinImpl(x, c.particles, c.positions);
}

}  // namespace HWY_NAMESPACE
}  // namespace rc::chainkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rc::chainkernels {

HWY_EXPORT(SolveRopeImpl);
HWY_EXPORT(TethersImpl);
HWY_EXPORT(Tethers2Impl);

bool Available() {
    return true;
}
void SolveRope(const RopeChain& chain, ChainScratch& scratch) {
    HWY_DYNAMIC_DISPATCH(SolveRopeImpl)(chain, scratch);
}
void Tethers(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, int before, int after) {
    HWY_DYNAMIC_DISPATCH(TethersImpl)(x, count, lengths, anchor, before, after);
}
void Tethers2(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, const float* lengths2,
              const glm::vec4& anchor2, int before, int after) {
    HWY_DYNAMIC_DISPATCH(Tethers2Impl)(x, count, lengths, anchor, lengths2, anchor2, before, after);
}

}  // namespace rc::chainkernels
#endif  // HWY_ONCE

#else  // no SIMD library: plain loops

namespace rc::chainkernels {

bool Available() {
    return false;
}
void SolveRope(const RopeChain& c, ChainScratch& scratch) {
    scratch.Reserve(c.particles);
    const ChainSoA x = scratch.View();
    const int n = c.segments;
    for (int k = 0; k < c.particles; ++k) {
        x.x[k] = c.positions[k].x;
        x.y[k] = c.positions[k].y;
        x.z[k] = c.positions[k].z;
    }
    for (int parity = 0; parity < 2; ++parity)
        for (int k = parity; k < n; k += 2)
            plain::Distance(x, c.invMass, c.rest, c.invDenom, c.tension, k, c.invH2);
    if (c.arc)
        for (int colour = 0; colour < 2; ++colour)
            plain::SpanBlocks(c.particles, c.span, colour, [&](int first, int pairs) {
                for (int k = 0; k < pairs; ++k) plain::Span(x, c.invMass, c.arc, first + k, c.span);
            });
    for (int colour = 0; colour < 3; ++colour)
        for (int k = colour; k + 1 < n; k += 3) plain::Bend(x, c.invMass, c.invDenomBend, k, c.maxBending);
    for (int k = 0; k < c.particles; ++k)
        c.positions[k] = glm::vec4(x.x[k], x.y[k], x.z[k], c.positions[k].w);
}
void Tethers(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, int, int) {
    const ropemath::V4 a = ropemath::Load(anchor);
    for (int k = 0; k < count; ++k) plain::Tether(x[k], a, lengths[k]);
}
void Tethers2(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, const float* lengths2,
              const glm::vec4& anchor2, int, int) {
    Tethers(x, count, lengths, anchor, 0, 0);
    Tethers(x, count, lengths2, anchor2, 0, 0);
}

}  // namespace rc::chainkernels

#endif
