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
    if (static_cast<int>(x.size()) >= n) return;
    x.resize(n);
    y.resize(n);
    z.resize(n);
    columnStride = ((n + 2) / 3 + kColumnPad - 1) / kColumnPad * kColumnPad + kColumnPad;
    columns.assign(static_cast<size_t>(kColumns) * columnStride, 0.0f);
}

}  // namespace rc::chainkernels

#endif  // RC_ROPE_CHAIN_KERNELS_SHARED

#if defined(RC_HAVE_HWY)

// AVX-512's inverse square root estimate differs from the SSE/AVX one the plain loops use.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL)
#endif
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

// ropemath::InvSqrt on every lane.
HWY_INLINE V InvSqrt(D d, V x) {
    const V half = hn::Set(d, 0.5f), threeHalves = hn::Set(d, 1.5f);
    V y = hn::ApproximateReciprocalSqrt(x);
    y = hn::Mul(y, hn::Sub(threeHalves, hn::Mul(hn::Mul(hn::Mul(half, x), y), y)));
#if HWY_ARCH_ARM
    y = hn::Mul(y, hn::Sub(threeHalves, hn::Mul(hn::Mul(hn::Mul(half, x), y), y)));
#endif
    return y;
}

// The solver's dot product order: (x x + z z) + y y.
HWY_INLINE V Length2(V x, V y, V z) {
    return hn::Add(hn::Add(hn::Mul(x, x), hn::Mul(z, z)), hn::Mul(y, y));
}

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

void DistancesImpl(ChainSoA v, const float* w, const float* rest, const float* invDenom, float* tension,
                   int n, int parity, float invH2) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V zero = hn::Zero(d), tiny = hn::Set(d, 1e-18f), vInvH2 = hn::Set(d, invH2);
    const V two = hn::Set(d, 2.0f), laneIndex = hn::Iota(d, 0.0f);
    // A batch reads segments b .. b + 2 lanes - 1 (every other one is its own) and solves those
    // of its own from segment `from` on.
    auto batch = [&](int b, int from) {
        const auto fresh = hn::Ge(hn::Add(hn::Mul(laneIndex, two), hn::Set(d, static_cast<float>(b))),
                                  hn::Set(d, static_cast<float>(from)));
        const int k = b;
        V xi, xj, yi, yj, zi, zj, wi, wj, r, rOther, inv, invOther, t, tOther;
        hn::LoadInterleaved2(d, v.x + k, xi, xj);
        hn::LoadInterleaved2(d, v.y + k, yi, yj);
        hn::LoadInterleaved2(d, v.z + k, zi, zj);
        hn::LoadInterleaved2(d, w + k, wi, wj);
        hn::LoadInterleaved2(d, rest + k, r, rOther);
        hn::LoadInterleaved2(d, invDenom + k, inv, invOther);
        hn::LoadInterleaved2(d, tension + k, t, tOther);
        const V dx = hn::Sub(xj, xi), dy = hn::Sub(yj, yi), dz = hn::Sub(zj, zi);
        const V l2 = Length2(dx, dy, dz);
        const auto on = hn::And(fresh, hn::And(hn::Ne(inv, zero), hn::Not(hn::Lt(l2, tiny))));
        const V invLen = InvSqrt(d, l2);
        const V dl = hn::Mul(hn::Sub(hn::Mul(l2, invLen), r), inv);
        const V s = hn::Mul(dl, invLen);
        const V nx = hn::Mul(dx, s), ny = hn::Mul(dy, s), nz = hn::Mul(dz, s);
        hn::StoreInterleaved2(hn::IfThenElse(on, hn::Add(xi, hn::Mul(nx, wi)), xi),
                              hn::IfThenElse(on, hn::Sub(xj, hn::Mul(nx, wj)), xj), d, v.x + k);
        hn::StoreInterleaved2(hn::IfThenElse(on, hn::Add(yi, hn::Mul(ny, wi)), yi),
                              hn::IfThenElse(on, hn::Sub(yj, hn::Mul(ny, wj)), yj), d, v.y + k);
        hn::StoreInterleaved2(hn::IfThenElse(on, hn::Add(zi, hn::Mul(nz, wi)), zi),
                              hn::IfThenElse(on, hn::Sub(zj, hn::Mul(nz, wj)), zj), d, v.z + k);
        const V load = hn::Mul(dl, vInvH2);
        // std::max(t, load): t unless t < load.
        const V tNew = hn::IfThenElse(hn::And(on, hn::Lt(t, load)), load, t);
        hn::StoreInterleaved2(tNew, tOther, d, tension + k);
    };
    int k = parity;
    for (; k + 2 * lanes <= n; k += 2 * lanes) batch(k, k);
    // The rest in one more batch that ends at the chain's end, its lanes before k left alone;
    // at most the last segment stays for the plain form.
    if (k + 2 * kPlainTail < n) {
        int b = n - 2 * lanes;
        b -= (b - parity) & 1;
        if (b >= 0) {
            batch(b, k);
            k = std::max(k, b + 2 * lanes);
        }
    }
    for (; k < n; k += 2) plain::Distance(v, w, rest, invDenom, tension, k, invH2);
}

// Splits src[0 .. count) by index mod 3 into columns c, c + stride, c + 2 stride (column r holds
// src[r], src[r + 3], ...). With zeroTo set, each column is zeroed on past its values up to
// that index.
void ToColumns(D d, const float* src, int count, float* c, int stride, int zeroTo) {
    const int lanes = static_cast<int>(hn::Lanes(d));
    auto batch = [&](int j) {
        V a, b, e;
        hn::LoadInterleaved3(d, src + 3 * j, a, b, e);
        hn::StoreU(a, d, c + j);
        hn::StoreU(b, d, c + stride + j);
        hn::StoreU(e, d, c + 2 * stride + j);
    };
    int j = 0;
    for (; 3 * (j + lanes) <= count; j += lanes) batch(j);
    // The rest but at most two values in one more batch ending near count: copying a value
    // twice changes nothing.
    if (3 * j < count && count >= 3 * lanes) {
        j = (count - 3 * lanes) / 3;
        batch(j);
        j += lanes;
    }
    for (int i = 3 * j; i < count; ++i) c[(i % 3) * stride + i / 3] = src[i];
    for (int r = 0; r < 3 && zeroTo > 0; ++r) {
        const int used = count > r ? (count - r + 2) / 3 : 0;
        std::fill(c + r * stride + std::min(used, zeroTo), c + r * stride + zeroTo, 0.0f);
    }
}

// The columns back into dst[0 .. count).
void FromColumns(D d, const float* c, int count, float* dst, int stride) {
    const int lanes = static_cast<int>(hn::Lanes(d));
    auto batch = [&](int j) {
        hn::StoreInterleaved3(hn::LoadU(d, c + j), hn::LoadU(d, c + stride + j),
                              hn::LoadU(d, c + 2 * stride + j), d, dst + 3 * j);
    };
    int j = 0;
    for (; 3 * (j + lanes) <= count; j += lanes) batch(j);
    if (3 * j < count && count >= 3 * lanes) {
        j = (count - 3 * lanes) / 3;
        batch(j);
        j += lanes;
    }
    for (int i = 3 * j; i < count; ++i) dst[i] = c[(i % 3) * stride + i / 3];
}

// The triples of one colour sit at the same index j in three columns (triple 3 j + colour has
// its particles in columns colour, colour + 1, colour + 2 mod 3, one index on past column 2), so
// batches load and store whole vectors instead of splitting every triple three ways.
void BendsImpl(ChainSoA v, const float* w, const float* invDenomBend, int n, float maxBending,
               ChainScratch& scratch) {
    if (n < 2) return;
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const int count = n + 1, stride = scratch.columnStride;
    float* const cols = scratch.columns.data();
    float* const cx = cols;
    float* const cy = cols + 3 * stride;
    float* const cz = cols + 6 * stride;
    float* const cw = cols + 9 * stride;
    float* const cinv = cols + 12 * stride;
    ToColumns(d, v.x, count, cx, stride, 0);
    ToColumns(d, v.y, count, cy, stride, 0);
    ToColumns(d, v.z, count, cz, stride, 0);
    ToColumns(d, w, count, cw, stride, 0);
    // Only triples k + 1 < n are real; the zeros past them switch off the lanes beyond. Lanes
    // there compute on whatever the other columns hold and store it back unchanged.
    ToColumns(d, invDenomBend, n - 1, cinv, stride, std::min(stride, (count + 2) / 3 + lanes + 1));

    const V zero = hn::Zero(d), tiny = hn::Set(d, 1e-18f), third = hn::Set(d, 1.0f / 3.0f);
    const V two = hn::Set(d, 2.0f), vMax = hn::Set(d, maxBending),
            vMax2 = hn::Set(d, maxBending * maxBending);
    for (int colour = 0; colour < 3; ++colour) {
        // Column offsets of the triple's three particles.
        const int o0 = colour * stride;
        const int o1 = (colour + 1) % 3 * stride + (colour + 1) / 3;
        const int o2 = (colour + 2) % 3 * stride + (colour + 2) / 3;
        const float* const inv0 = cinv + o0;
        if (n - 2 - colour < 0) continue;
        const int triples = (n - 2 - colour) / 3 + 1;  // k = colour + 3 j <= n - 2
        for (int j = 0; j < triples; j += lanes) {
            const V x0 = hn::LoadU(d, cx + o0 + j), x1 = hn::LoadU(d, cx + o1 + j),
                    x2 = hn::LoadU(d, cx + o2 + j);
            const V y0 = hn::LoadU(d, cy + o0 + j), y1 = hn::LoadU(d, cy + o1 + j),
                    y2 = hn::LoadU(d, cy + o2 + j);
            const V z0 = hn::LoadU(d, cz + o0 + j), z1 = hn::LoadU(d, cz + o1 + j),
                    z2 = hn::LoadU(d, cz + o2 + j);
            const V w0 = hn::LoadU(d, cw + o0 + j), w1 = hn::LoadU(d, cw + o1 + j),
                    w2 = hn::LoadU(d, cw + o2 + j);
            const V inv = hn::LoadU(d, inv0 + j);
            const V dx = hn::Sub(x1, hn::Mul(hn::Add(hn::Add(x0, x1), x2), third));
            const V dy = hn::Sub(y1, hn::Mul(hn::Add(hn::Add(y0, y1), y2), third));
            const V dz = hn::Sub(z1, hn::Mul(hn::Add(hn::Add(z0, z1), z2), third));
            const V l2 = Length2(dx, dy, dz);
            const auto on = hn::And(hn::Ne(inv, zero), hn::Not(hn::Or(hn::Le(l2, vMax2), hn::Lt(l2, tiny))));
            if (hn::AllFalse(d, on)) continue;
            const V invLen = InvSqrt(d, l2);
            const V f = hn::Mul(hn::Mul(hn::Mul(hn::Sub(hn::Mul(l2, invLen), vMax), inv), invLen), third);
            const V ux = hn::Mul(dx, f), uy = hn::Mul(dy, f), uz = hn::Mul(dz, f);
            const V w1x2 = hn::Mul(two, w1);
            hn::StoreU(hn::IfThenElse(on, hn::Add(x0, hn::Mul(ux, w0)), x0), d, cx + o0 + j);
            hn::StoreU(hn::IfThenElse(on, hn::Sub(x1, hn::Mul(ux, w1x2)), x1), d, cx + o1 + j);
            hn::StoreU(hn::IfThenElse(on, hn::Add(x2, hn::Mul(ux, w2)), x2), d, cx + o2 + j);
            hn::StoreU(hn::IfThenElse(on, hn::Add(y0, hn::Mul(uy, w0)), y0), d, cy + o0 + j);
            hn::StoreU(hn::IfThenElse(on, hn::Sub(y1, hn::Mul(uy, w1x2)), y1), d, cy + o1 + j);
            hn::StoreU(hn::IfThenElse(on, hn::Add(y2, hn::Mul(uy, w2)), y2), d, cy + o2 + j);
            hn::StoreU(hn::IfThenElse(on, hn::Add(z0, hn::Mul(uz, w0)), z0), d, cz + o0 + j);
            hn::StoreU(hn::IfThenElse(on, hn::Sub(z1, hn::Mul(uz, w1x2)), z1), d, cz + o1 + j);
            hn::StoreU(hn::IfThenElse(on, hn::Add(z2, hn::Mul(uz, w2)), z2), d, cz + o2 + j);
        }
    }
    FromColumns(d, cx, count, v.x, stride);
    FromColumns(d, cy, count, v.y, stride);
    FromColumns(d, cz, count, v.z, stride);
}

void SpansImpl(ChainSoA v, const float* w, const float* arc, int count, int span) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V zero = hn::Zero(d), laneIndex = hn::Iota(d, 0.0f);
    // Pairs b .. b + lanes - 1 (particles b.. and b + span..), those from `from` on.
    auto batch = [&](int b, int from) {
        const auto fresh = hn::Ge(hn::Add(laneIndex, hn::Set(d, static_cast<float>(b))),
                                  hn::Set(d, static_cast<float>(from)));
        const int j = b + span;
        const V xi = hn::LoadU(d, v.x + b), yi = hn::LoadU(d, v.y + b), zi = hn::LoadU(d, v.z + b);
        const V xj = hn::LoadU(d, v.x + j), yj = hn::LoadU(d, v.y + j), zj = hn::LoadU(d, v.z + j);
        const V wi = hn::LoadU(d, w + b), wj = hn::LoadU(d, w + j);
        const V ws = hn::Add(wi, wj);
        const V dx = hn::Sub(xj, xi), dy = hn::Sub(yj, yi), dz = hn::Sub(zj, zi);
        const V l2 = Length2(dx, dy, dz);
        const V length = hn::Sub(hn::LoadU(d, arc + j), hn::LoadU(d, arc + b));
        const auto on = hn::And(fresh, hn::And(hn::Gt(ws, zero), hn::Gt(l2, hn::Mul(length, length))));
        // Slack spans (a hanging rope's usual state) change nothing.
        if (hn::AllFalse(d, on)) return;
        const V invLen = InvSqrt(d, l2);
        // Lanes left out may divide by zero; their results are dropped.
        const V s = hn::Mul(
            hn::Div(hn::Sub(hn::Mul(l2, invLen), length), hn::IfThenElse(on, ws, hn::Set(d, 1.0f))), invLen);
        const V nx = hn::Mul(dx, s), ny = hn::Mul(dy, s), nz = hn::Mul(dz, s);
        hn::StoreU(hn::IfThenElse(on, hn::Add(xi, hn::Mul(nx, wi)), xi), d, v.x + b);
        hn::StoreU(hn::IfThenElse(on, hn::Add(yi, hn::Mul(ny, wi)), yi), d, v.y + b);
        hn::StoreU(hn::IfThenElse(on, hn::Add(zi, hn::Mul(nz, wi)), zi), d, v.z + b);
        hn::StoreU(hn::IfThenElse(on, hn::Sub(xj, hn::Mul(nx, wj)), xj), d, v.x + j);
        hn::StoreU(hn::IfThenElse(on, hn::Sub(yj, hn::Mul(ny, wj)), yj), d, v.y + j);
        hn::StoreU(hn::IfThenElse(on, hn::Sub(zj, hn::Mul(nz, wj)), zj), d, v.z + j);
    };
    for (int colour = 0; colour < 2; ++colour) {
        plain::SpanBlocks(count, span, colour, [&](int first, int pairs) {
            // A batch must not reach the block's second half: shorter spans than lanes run plain.
            int k = 0;
            if (span >= lanes) {
                for (; k + lanes <= pairs; k += lanes) batch(first + k, first + k);
                if (k < pairs && pairs >= lanes) {
                    batch(first + pairs - lanes, first + k);
                    k = pairs;
                }
            }
            for (; k < pairs; ++k) plain::Span(v, w, arc, first + k, span);
        });
    }
}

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

// Tethers to one anchor, or to two (lengths2 set) one after the other on each particle.
void TetherPass(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, const float* lengths2,
                const glm::vec4& anchor2) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V ax = hn::Set(d, anchor.x), ay = hn::Set(d, anchor.y), az = hn::Set(d, anchor.z);
    const V aw = hn::Set(d, anchor.w);
    const V bx = hn::Set(d, anchor2.x), by = hn::Set(d, anchor2.y), bz = hn::Set(d, anchor2.z);
    const V bw = hn::Set(d, anchor2.w);
    const V laneIndex = hn::Iota(d, 0.0f);
    float* p = &x[0].x;
    // Tethers b .. b + lanes - 1, those from `from` on.
    auto batch = [&](int b, int from) {
        const auto fresh = hn::Ge(hn::Add(laneIndex, hn::Set(d, static_cast<float>(b))),
                                  hn::Set(d, static_cast<float>(from)));
        V px, py, pz, pw;
        hn::LoadInterleaved4(d, p + 4 * b, px, py, pz, pw);
        V qx = px, qy = py, qz = pz, qw = pw;
        Pull(d, qx, qy, qz, qw, ax, ay, az, aw, hn::LoadU(d, lengths + b));
        if (lengths2) Pull(d, qx, qy, qz, qw, bx, by, bz, bw, hn::LoadU(d, lengths2 + b));
        hn::StoreInterleaved4(hn::IfThenElse(fresh, qx, px), hn::IfThenElse(fresh, qy, py),
                              hn::IfThenElse(fresh, qz, pz), hn::IfThenElse(fresh, qw, pw), d, p + 4 * b);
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
    int k = 0;
    if (lengths2)
        for (; k + lanes <= count; k += lanes) whole(k, std::true_type{});
    else
        for (; k + lanes <= count; k += lanes) whole(k, std::false_type{});
    // The rest in one more batch that ends at count, its lanes before k left alone.
    if (k + kPlainTail < count && count >= lanes) {
        batch(count - lanes, k);
        k = count;
    }
    const ropemath::V4 a = ropemath::Load(anchor), a2 = ropemath::Load(anchor2);
    for (; k < count; ++k) {
        plain::Tether(x[k], a, lengths[k]);
        if (lengths2) plain::Tether(x[k], a2, lengths2[k]);
    }
}

void TethersImpl(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor) {
    TetherPass(x, count, lengths, anchor, nullptr, anchor);
}

void Tethers2Impl(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor,
                  const float* lengths2, const glm::vec4& anchor2) {
    TetherPass(x, count, lengths, anchor, lengths2, anchor2);
}

}  // namespace HWY_NAMESPACE
}  // namespace rc::chainkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rc::chainkernels {

HWY_EXPORT(SplitImpl);
HWY_EXPORT(JoinImpl);
HWY_EXPORT(DistancesImpl);
HWY_EXPORT(BendsImpl);
HWY_EXPORT(SpansImpl);
HWY_EXPORT(TethersImpl);
HWY_EXPORT(Tethers2Impl);

bool Available() {
    return true;
}
void Split(const glm::vec4* from, int count, ChainSoA to) {
    HWY_DYNAMIC_DISPATCH(SplitImpl)(from, count, to);
}
void Join(ChainSoA from, int count, glm::vec4* to) {
    HWY_DYNAMIC_DISPATCH(JoinImpl)(from, count, to);
}
void Distances(ChainSoA x, const float* invMass, const float* rest, const float* invDenom, float* tension,
               int n, int parity, float invH2) {
    HWY_DYNAMIC_DISPATCH(DistancesImpl)(x, invMass, rest, invDenom, tension, n, parity, invH2);
}
void Bends(ChainSoA x, const float* invMass, const float* invDenomBend, int n, float maxBending,
           ChainScratch& scratch) {
    HWY_DYNAMIC_DISPATCH(BendsImpl)(x, invMass, invDenomBend, n, maxBending, scratch);
}
void Spans(ChainSoA x, const float* invMass, const float* arc, int count, int span) {
    HWY_DYNAMIC_DISPATCH(SpansImpl)(x, invMass, arc, count, span);
}
void Tethers(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor) {
    HWY_DYNAMIC_DISPATCH(TethersImpl)(x, count, lengths, anchor);
}
void Tethers2(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, const float* lengths2,
              const glm::vec4& anchor2) {
    HWY_DYNAMIC_DISPATCH(Tethers2Impl)(x, count, lengths, anchor, lengths2, anchor2);
}

}  // namespace rc::chainkernels
#endif  // HWY_ONCE

#else  // no SIMD library: plain loops

namespace rc::chainkernels {

bool Available() {
    return false;
}
void Split(const glm::vec4* from, int count, ChainSoA to) {
    for (int k = 0; k < count; ++k) {
        to.x[k] = from[k].x;
        to.y[k] = from[k].y;
        to.z[k] = from[k].z;
    }
}
void Join(ChainSoA from, int count, glm::vec4* to) {
    for (int k = 0; k < count; ++k) to[k] = glm::vec4(from.x[k], from.y[k], from.z[k], to[k].w);
}
void Distances(ChainSoA x, const float* invMass, const float* rest, const float* invDenom, float* tension,
               int n, int parity, float invH2) {
    for (int k = parity; k < n; k += 2) plain::Distance(x, invMass, rest, invDenom, tension, k, invH2);
}
void Bends(ChainSoA x, const float* invMass, const float* invDenomBend, int n, float maxBending,
           ChainScratch&) {
    for (int colour = 0; colour < 3; ++colour)
        for (int k = colour; k + 1 < n; k += 3) plain::Bend(x, invMass, invDenomBend, k, maxBending);
}
void Spans(ChainSoA x, const float* invMass, const float* arc, int count, int span) {
    for (int colour = 0; colour < 2; ++colour)
        plain::SpanBlocks(count, span, colour, [&](int first, int pairs) {
            for (int k = 0; k < pairs; ++k) plain::Span(x, invMass, arc, first + k, span);
        });
}
void Tethers(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor) {
    const ropemath::V4 a = ropemath::Load(anchor);
    for (int k = 0; k < count; ++k) plain::Tether(x[k], a, lengths[k]);
}
void Tethers2(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, const float* lengths2,
              const glm::vec4& anchor2) {
    Tethers(x, count, lengths, anchor);
    Tethers(x, count, lengths2, anchor2);
}

}  // namespace rc::chainkernels

#endif
