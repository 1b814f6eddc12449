// The rope's bending pass, once per SIMD target: ChainKernels.cpp includes this inside its
// per-target namespace (after D, V, InvSqrt and Length2), so it has no include guard.

// Runs batch(j) for groups of three values j = 0, lanes, ... while whole batches fit in count
// values, then once more ending near count (a value done twice comes out the same); returns j,
// the values from 3 j on being left to plain code.
template <class F>
HWY_INLINE int TripleBatches(int count, int lanes, const F& batch) {
    int j = 0;
    for (; 3 * (j + lanes) <= count; j += lanes) batch(j);
    if (3 * j < count && count >= 3 * lanes) {
        j = (count - 3 * lanes) / 3;
        batch(j);
        j += lanes;
    }
    return j;
}

// Splits src[0 .. count) by index mod 3 into columns c, c + stride, c + 2 stride (column r holds
// src[r], src[r + 3], ...). With zeroTo set, each column is zeroed on past its values up to
// that index.
template <class DT>
void ToColumnsIn(DT d, const float* src, int count, float* c, int stride, int zeroTo) {
    const int lanes = static_cast<int>(hn::Lanes(d));
    auto batch = [&](int j) {
        hn::Vec<DT> a, b, e;
        hn::LoadInterleaved3(d, src + 3 * j, a, b, e);
        hn::StoreU(a, d, c + j);
        hn::StoreU(b, d, c + stride + j);
        hn::StoreU(e, d, c + 2 * stride + j);
    };
    const int j = TripleBatches(count, lanes, batch);
    for (int i = 3 * j; i < count; ++i) c[(i % 3) * stride + i / 3] = src[i];
    for (int r = 0; r < 3 && zeroTo > 0; ++r) {
        const int used = count > r ? (count - r + 2) / 3 : 0;
        std::fill(c + r * stride + std::min(used, zeroTo), c + r * stride + zeroTo, 0.0f);
    }
}

// ToColumns in the widest vectors whose batch fits count values.
void ToColumns(D d, const float* src, int count, float* c, int stride, int zeroTo) {
    if (count >= 3 * static_cast<int>(hn::Lanes(d)))
        ToColumnsIn(d, src, count, c, stride, zeroTo);
    else if (count >= 3 * static_cast<int>(hn::Lanes(D8())))
        ToColumnsIn(D8(), src, count, c, stride, zeroTo);
    else
        ToColumnsIn(D4(), src, count, c, stride, zeroTo);
}

// The columns back into dst[0 .. count).
void FromColumns(D d, const float* c, int count, float* dst, int stride) {
    const int lanes = static_cast<int>(hn::Lanes(d));
    auto batch = [&](int j) {
        hn::StoreInterleaved3(hn::LoadU(d, c + j), hn::LoadU(d, c + stride + j),
                              hn::LoadU(d, c + 2 * stride + j), d, dst + 3 * j);
    };
    const int j = TripleBatches(count, lanes, batch);
    for (int i = 3 * j; i < count; ++i) dst[i] = c[(i % 3) * stride + i / 3];
}

// One bending triple on every lane: the plain form's arithmetic; lanes off keep their values.
HWY_INLINE void Bend(D d, V& x0, V& y0, V& z0, V& x1, V& y1, V& z1, V& x2, V& y2, V& z2, V w0, V w1, V w2,
                     V inv, V vMax, V vMax2) {
    const V zero = hn::Zero(d), tiny = hn::Set(d, 1e-18f), third = hn::Set(d, 1.0f / 3.0f);
    const V dx = hn::Sub(x1, hn::Mul(hn::Add(hn::Add(x0, x1), x2), third));
    const V dy = hn::Sub(y1, hn::Mul(hn::Add(hn::Add(y0, y1), y2), third));
    const V dz = hn::Sub(z1, hn::Mul(hn::Add(hn::Add(z0, z1), z2), third));
    const V l2 = Length2(dx, dy, dz);
    const auto on = hn::And(hn::Ne(inv, zero), hn::Not(hn::Or(hn::Le(l2, vMax2), hn::Lt(l2, tiny))));
    const V invLen = InvSqrt(d, l2);
    const V f = hn::Mul(hn::Mul(hn::Mul(hn::Sub(hn::Mul(l2, invLen), vMax), inv), invLen), third);
    const V ux = hn::Mul(dx, f), uy = hn::Mul(dy, f), uz = hn::Mul(dz, f);
    const V w1x2 = hn::Mul(hn::Set(d, 2.0f), w1);
    x0 = hn::IfThenElse(on, hn::Add(x0, hn::Mul(ux, w0)), x0);
    x1 = hn::IfThenElse(on, hn::Sub(x1, hn::Mul(ux, w1x2)), x1);
    x2 = hn::IfThenElse(on, hn::Add(x2, hn::Mul(ux, w2)), x2);
    y0 = hn::IfThenElse(on, hn::Add(y0, hn::Mul(uy, w0)), y0);
    y1 = hn::IfThenElse(on, hn::Sub(y1, hn::Mul(uy, w1x2)), y1);
    y2 = hn::IfThenElse(on, hn::Add(y2, hn::Mul(uy, w2)), y2);
    z0 = hn::IfThenElse(on, hn::Add(z0, hn::Mul(uz, w0)), z0);
    z1 = hn::IfThenElse(on, hn::Sub(z1, hn::Mul(uz, w1x2)), z1);
    z2 = hn::IfThenElse(on, hn::Add(z2, hn::Mul(uz, w2)), z2);
}

// Bending of a chain of at most 3 kHalves lanes particles with its positions held in registers:
// kHalves vectors (low and high) per column of index mod 3, loaded and stored whole from the padded
// coordinate arrays. Colours 1 and 2 reach one particle on into columns 0 and 1, which they see
// shifted down a lane; the passes in between the stores would otherwise read back columns the
// previous colour stored a lane off, each such load waiting for the stores to leave.
template <int kHalves>
void BendsShort(ChainSoA v, const float* cw, const float* cinv, int stride, float maxBending) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    constexpr int kMax = HWY_MAX_BYTES / static_cast<int>(sizeof(float));
    HWY_ALIGN int32_t up[kMax], down[kMax];
    for (int i = 0; i < lanes; ++i) {
        up[i] = (i + 1) % lanes;
        down[i] = (i + lanes - 1) % lanes;
    }
    const auto toUp = hn::SetTableIndices(d, up), toDown = hn::SetTableIndices(d, down);
    const auto first = hn::FirstN(d, 1), last = hn::Not(hn::FirstN(d, static_cast<size_t>(lanes - 1)));
    const V vMax = hn::Set(d, maxBending), vMax2 = hn::Set(d, maxBending * maxBending);
    // Columns r = 0, 1, 2 of x, y, z, low and high halves.
    V x[2][3], y[2][3], z[2][3];
    for (int h = 0; h < kHalves; ++h) {
        hn::LoadInterleaved3(d, v.x + 3 * lanes * h, x[h][0], x[h][1], x[h][2]);
        hn::LoadInterleaved3(d, v.y + 3 * lanes * h, y[h][0], y[h][1], y[h][2]);
        hn::LoadInterleaved3(d, v.z + 3 * lanes * h, z[h][0], z[h][1], z[h][2]);
    }
    V w[2][3], inv[2][3];
    for (int h = 0; h < kHalves; ++h)
        for (int r = 0; r < 3; ++r) {
            w[h][r] = hn::LoadU(d, cw + r * stride + lanes * h);
            inv[h][r] = hn::LoadU(d, cinv + r * stride + lanes * h);
        }
    // Lane i of the shifted column: lane i + 1 of the column (the high half's lane 0 past the low half).
    // With one half, the shifted column's last lane (past the chain) wraps round to its first.
    auto shift = [&](V(&c)[2][3], int r, V& lo, V& hi) {
        if constexpr (kHalves == 1) {
            lo = hn::TableLookupLanes(c[0][r], toUp);
            hi = lo;
        } else {
            lo = hn::IfThenElse(last, hn::TableLookupLanes(c[1][r], toUp),
                                hn::TableLookupLanes(c[0][r], toUp));
            hi = hn::TableLookupLanes(c[1][r], toUp);
        }
    };
    auto unshift = [&](V(&c)[2][3], int r, V lo, V hi) {
        const V dlo = hn::TableLookupLanes(lo, toDown);
        c[0][r] = hn::IfThenElse(first, c[0][r], dlo);
        if constexpr (kHalves == 2) c[1][r] = hn::IfThenElse(first, dlo, hn::TableLookupLanes(hi, toDown));
    };
    for (int h = 0; h < kHalves; ++h)
        Bend(d, x[h][0], y[h][0], z[h][0], x[h][1], y[h][1], z[h][1], x[h][2], y[h][2], z[h][2], w[h][0],
             w[h][1], w[h][2], inv[h][0], vMax, vMax2);
    // Colour 1: columns 1, 2 and column 0 shifted.
    V sx0[2], sy0[2], sz0[2], sw0[2];
    shift(x, 0, sx0[0], sx0[1]);
    shift(y, 0, sy0[0], sy0[1]);
    shift(z, 0, sz0[0], sz0[1]);
    shift(w, 0, sw0[0], sw0[1]);
    for (int h = 0; h < kHalves; ++h)
        Bend(d, x[h][1], y[h][1], z[h][1], x[h][2], y[h][2], z[h][2], sx0[h], sy0[h], sz0[h], w[h][1],
             w[h][2], sw0[h], inv[h][1], vMax, vMax2);
    // Colour 2: column 2 and columns 0 and 1 shifted.
    V sx1[2], sy1[2], sz1[2], sw1[2];
    shift(x, 1, sx1[0], sx1[1]);
    shift(y, 1, sy1[0], sy1[1]);
    shift(z, 1, sz1[0], sz1[1]);
    shift(w, 1, sw1[0], sw1[1]);
    for (int h = 0; h < kHalves; ++h)
        Bend(d, x[h][2], y[h][2], z[h][2], sx0[h], sy0[h], sz0[h], sx1[h], sy1[h], sz1[h], w[h][2], sw0[h],
             sw1[h], inv[h][2], vMax, vMax2);
    unshift(x, 0, sx0[0], sx0[1]);
    unshift(y, 0, sy0[0], sy0[1]);
    unshift(z, 0, sz0[0], sz0[1]);
    unshift(x, 1, sx1[0], sx1[1]);
    unshift(y, 1, sy1[0], sy1[1]);
    unshift(z, 1, sz1[0], sz1[1]);
    for (int h = 0; h < kHalves; ++h) {
        hn::StoreInterleaved3(x[h][0], x[h][1], x[h][2], d, v.x + 3 * lanes * h);
        hn::StoreInterleaved3(y[h][0], y[h][1], y[h][2], d, v.y + 3 * lanes * h);
        hn::StoreInterleaved3(z[h][0], z[h][1], z[h][2], d, v.z + 3 * lanes * h);
    }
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
    ToColumns(d, w, count, cw, stride, 0);
    // Only triples k + 1 < n are real; the zeros past them switch off the lanes beyond. Lanes
    // there compute on whatever the other columns hold and store it back unchanged.
    ToColumns(d, invDenomBend, n - 1, cinv, stride, std::min(stride, (count + 2) / 3 + 2 * lanes + 1));
    if (count <= 3 * lanes) {
        BendsShort<1>(v, cw, cinv, stride, maxBending);
        return;
    }
    if (count <= 6 * lanes) {
        BendsShort<2>(v, cw, cinv, stride, maxBending);
        return;
    }
    ToColumns(d, v.x, count, cx, stride, 0);
    ToColumns(d, v.y, count, cy, stride, 0);
    ToColumns(d, v.z, count, cz, stride, 0);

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
