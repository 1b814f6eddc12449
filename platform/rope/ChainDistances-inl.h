// The rope's distance pass, once per SIMD target: ChainKernels.cpp includes this inside its
// per-target namespace (after D, V, InvSqrt, Length2 and kPlainTail), so it has no include guard.

// One distance constraint on every lane, from particle i to particle j: the plain form's
// arithmetic; lanes off (zero denominator, or too short to have a direction) keep their values.
HWY_INLINE void Distance(D d, V& xi, V& yi, V& zi, V& xj, V& yj, V& zj, V wi, V wj, V r, V inv, V& t,
                         V invH2) {
    const V zero = hn::Zero(d), tiny = hn::Set(d, 1e-18f);
    const V dx = hn::Sub(xj, xi), dy = hn::Sub(yj, yi), dz = hn::Sub(zj, zi);
    const V l2 = Length2(dx, dy, dz);
    const auto on = hn::And(hn::Ne(inv, zero), hn::Not(hn::Lt(l2, tiny)));
    const V invLen = InvSqrt(d, l2);
    const V dl = hn::Mul(hn::Sub(hn::Mul(l2, invLen), r), inv);
    const V s = hn::Mul(dl, invLen);
    const V nx = hn::Mul(dx, s), ny = hn::Mul(dy, s), nz = hn::Mul(dz, s);
    xi = hn::IfThenElse(on, hn::Add(xi, hn::Mul(nx, wi)), xi);
    yi = hn::IfThenElse(on, hn::Add(yi, hn::Mul(ny, wi)), yi);
    zi = hn::IfThenElse(on, hn::Add(zi, hn::Mul(nz, wi)), zi);
    xj = hn::IfThenElse(on, hn::Sub(xj, hn::Mul(nx, wj)), xj);
    yj = hn::IfThenElse(on, hn::Sub(yj, hn::Mul(ny, wj)), yj);
    zj = hn::IfThenElse(on, hn::Sub(zj, hn::Mul(nz, wj)), zj);
    const V load = hn::Mul(dl, invH2);
    // std::max(t, load): t unless t < load.
    t = hn::IfThenElse(hn::And(on, hn::Lt(t, load)), load, t);
}

// Both parities in one pass over blocks of 2 lanes particles, held as even and odd lanes. A
// block's even segments lie inside it; its odd ones reach the next block's first particle, so
// they run once the next block's even segments have: the same order of the shared particles'
// updates as the two plain passes, with every particle loaded and stored once. The block past
// the chain's last full one comes from staging copies padded with zeros (zero denominators
// switch its lanes beyond the chain off).
void DistancesFused(ChainSoA v, const float* w, const float* rest, const float* invDenom, float* tension,
                    int n, float invH2) {
    if (n <= 0) return;
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const int block = 2 * lanes, count = n + 1;
    constexpr int kMax = 2 * HWY_MAX_BYTES / static_cast<int>(sizeof(float));
    HWY_ALIGN float sw[kMax], sr[kMax], si[kMax], st[kMax];
    HWY_ALIGN int32_t up[kMax / 2], down[kMax / 2];
    for (int i = 0; i < lanes; ++i) {
        up[i] = (i + 1) % lanes;
        down[i] = (i + lanes - 1) % lanes;
    }
    const auto toUp = hn::SetTableIndices(d, up), toDown = hn::SetTableIndices(d, down);
    const auto first = hn::FirstN(d, 1), last = hn::Not(hn::FirstN(d, static_cast<size_t>(lanes - 1)));
    const V vInvH2 = hn::Set(d, invH2);
    struct Block {
        V ex, ox, ey, oy, ez, oz, we, wo, re, ro, ie, io, te, to;
    };
    auto load = [&](int b, Block& k) {
        const float *pw = w + b, *pr = rest + b, *pi = invDenom + b;
        const float* pt = tension + b;
        if (b + block >= count) {
            const int particles = count - b, segments = n - b;
            for (int i = 0; i < block; ++i) {
                sw[i] = i < particles ? pw[i] : 0.0f;
                sr[i] = i < segments ? pr[i] : 0.0f;
                si[i] = i < segments ? pi[i] : 0.0f;
                st[i] = i < segments ? pt[i] : 0.0f;
            }
            pw = sw;
            pr = sr;
            pi = si;
            pt = st;
        }
        hn::LoadInterleaved2(d, v.x + b, k.ex, k.ox);
        hn::LoadInterleaved2(d, v.y + b, k.ey, k.oy);
        hn::LoadInterleaved2(d, v.z + b, k.ez, k.oz);
        hn::LoadInterleaved2(d, pw, k.we, k.wo);
        hn::LoadInterleaved2(d, pr, k.re, k.ro);
        hn::LoadInterleaved2(d, pi, k.ie, k.io);
        hn::LoadInterleaved2(d, pt, k.te, k.to);
        Distance(d, k.ex, k.ey, k.ez, k.ox, k.oy, k.oz, k.we, k.wo, k.re, k.ie, k.te, vInvH2);
    };
    // Lane i of a shifted vector holds lane i + 1 of e, the last one lane 0 of the next block.
    auto shifted = [&](V e, V next) {
        return hn::IfThenElse(last, hn::TableLookupLanes(next, toUp), hn::TableLookupLanes(e, toUp));
    };
    Block cur, next{};
    load(0, cur);
    // Lane 0: the block's first even particle as the odd segment before it left it.
    V carryX = cur.ex, carryY = cur.ey, carryZ = cur.ez;
    for (int b = 0;; b += block) {
        const bool more = b + block < count;
        if (more) load(b + block, next);
        V sx = shifted(cur.ex, next.ex), sy = shifted(cur.ey, next.ey), sz = shifted(cur.ez, next.ez);
        const V sw1 = shifted(cur.we, next.we);
        Distance(d, cur.ox, cur.oy, cur.oz, sx, sy, sz, cur.wo, sw1, cur.ro, cur.io, cur.to, vInvH2);
        sx = hn::TableLookupLanes(sx, toDown);
        sy = hn::TableLookupLanes(sy, toDown);
        sz = hn::TableLookupLanes(sz, toDown);
        hn::StoreInterleaved2(hn::IfThenElse(first, carryX, sx), cur.ox, d, v.x + b);
        hn::StoreInterleaved2(hn::IfThenElse(first, carryY, sy), cur.oy, d, v.y + b);
        hn::StoreInterleaved2(hn::IfThenElse(first, carryZ, sz), cur.oz, d, v.z + b);
        if (!more) {
            hn::StoreInterleaved2(cur.te, cur.to, d, st);
            std::copy_n(st, n - b, tension + b);
            break;
        }
        hn::StoreInterleaved2(cur.te, cur.to, d, tension + b);
        carryX = sx;
        carryY = sy;
        carryZ = sz;
        cur = next;
    }
}

#include "platform/rope/ChainBends-inl.h"

// The distances of one parity, in batches of 2 lanes segments (every other one a batch's own).
void DistancesParity(ChainSoA v, const float* w, const float* rest, const float* invDenom, float* tension,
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

// Past this many segments the two parities run as two passes, each with fewer values held
// across its batches; by the time the odd pass reads a block, the even pass's stores to it have
// long left for the cache, so loading it a lane off costs nothing.
constexpr int kFusedSegments = 256;

void DistancesImpl(ChainSoA v, const float* w, const float* rest, const float* invDenom, float* tension,
                   int n, float invH2) {
    if (n < kFusedSegments) {
        DistancesFused(v, w, rest, invDenom, tension, n, invH2);
        return;
    }
    for (int parity = 0; parity < 2; ++parity)
        DistancesParity(v, w, rest, invDenom, tension, n, parity, invH2);
}
