// ropemath::InvSqrt on SIMD lanes, once per target: the rope kernels include this inside their
// per-target namespace (after the alias hn), so it has no include guard.

// The hardware's inverse square root estimate on every lane.
template <class VT>
HWY_INLINE VT RsqrtEstimate(VT x) {
    return hn::ApproximateReciprocalSqrt(x);
}
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
// AVX-512's own estimate differs from the SSE/AVX one the plain loops use: that one, a half
// vector at a time. (Narrower vectors keep it on this target too.)
HWY_INLINE hn::Vec512<float> RsqrtEstimate(hn::Vec512<float> x) {
    const __m256 lo = _mm256_rsqrt_ps(_mm512_castps512_ps256(x.raw));
    const __m256 hi = _mm256_rsqrt_ps(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(x.raw), 1)));
    return hn::Vec512<float>{_mm512_castpd_ps(
        _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(lo)), _mm256_castps_pd(hi), 1))};
}
#endif

// ropemath::InvSqrt on every lane.
template <class DT>
HWY_INLINE hn::Vec<DT> InvSqrt(DT d, hn::Vec<DT> x) {
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    // These targets estimate without the hardware instruction the plain loops use: call it lane
    // by lane.
    float lanes[4];
    static_assert(hn::MaxLanes(DT()) <= 4);
    hn::StoreU(x, d, lanes);
    for (size_t i = 0; i < hn::Lanes(d); ++i) lanes[i] = ropemath::InvSqrt(lanes[i]);
    return hn::LoadU(d, lanes);
#else
    using VT = hn::Vec<DT>;
    const VT half = hn::Set(d, 0.5f), threeHalves = hn::Set(d, 1.5f);
    VT y = RsqrtEstimate(x);
    y = hn::Mul(y, hn::Sub(threeHalves, hn::Mul(hn::Mul(hn::Mul(half, x), y), y)));
#if HWY_ARCH_ARM
    y = hn::Mul(y, hn::Sub(threeHalves, hn::Mul(hn::Mul(hn::Mul(half, x), y), y)));
#endif
    return y;
#endif
}
