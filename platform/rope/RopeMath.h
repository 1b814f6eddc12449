#pragma once
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define RC_ROPE_SSE 1
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#define RC_ROPE_NEON 1
#endif

namespace rc::ropemath {

/// The xyz of a 4-vector.
inline glm::vec3 Xyz(const glm::vec4& v) {
    return glm::vec3(v.x, v.y, v.z);
}

/// Add to the xyz of a 4-vector.
inline void AddXyz(glm::vec4& v, const glm::vec3& d) {
    v.x += d.x;
    v.y += d.y;
    v.z += d.z;
}

/// Set the xyz of a 4-vector.
inline void SetXyz(glm::vec4& v, const glm::vec3& d) {
    v.x = d.x;
    v.y = d.y;
    v.z = d.z;
}

/// 1 / sqrt(x) for x > 0: the hardware estimate refined by one Newton step (relative error
/// about 1e-6), much shorter than a square root and a division on the solver's dependency chains.
inline float InvSqrt(float x) {
#if defined(RC_ROPE_SSE)
    const float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return y * (1.5f - 0.5f * x * y * y);
#elif defined(RC_ROPE_NEON)
    float y = vget_lane_f32(vrsqrte_f32(vdup_n_f32(x)), 0);
    y = y * (1.5f - 0.5f * x * y * y);
    return y * (1.5f - 0.5f * x * y * y);
#else
    return 1.0f / std::sqrt(x);
#endif
}

/// Four floats in one vector register (SSE or NEON; plain floats elsewhere). The solver keeps
/// particle 4-vectors with w = 0, so a 4-wide dot product is the 3D one.
struct V4 {
#if defined(RC_ROPE_SSE)
    __m128 v;
#elif defined(RC_ROPE_NEON)
    float32x4_t v;
#else
    glm::vec4 v;
#endif
};

#if defined(RC_ROPE_SSE)
inline V4 Load(const glm::vec4& p) {
    return {_mm_loadu_ps(&p.x)};
}
inline void Store(glm::vec4& p, V4 a) {
    _mm_storeu_ps(&p.x, a.v);
}
inline V4 Splat(float s) {
    return {_mm_set1_ps(s)};
}
inline V4 operator+(V4 a, V4 b) {
    return {_mm_add_ps(a.v, b.v)};
}
inline V4 operator-(V4 a, V4 b) {
    return {_mm_sub_ps(a.v, b.v)};
}
inline V4 operator*(V4 a, V4 b) {
    return {_mm_mul_ps(a.v, b.v)};
}
inline V4 operator*(V4 a, float s) {
    return {_mm_mul_ps(a.v, _mm_set1_ps(s))};
}
inline float Dot(V4 a, V4 b) {
    const __m128 m = _mm_mul_ps(a.v, b.v);
    const __m128 s = _mm_add_ps(m, _mm_movehl_ps(m, m));
    return _mm_cvtss_f32(_mm_add_ss(s, _mm_shuffle_ps(s, s, 1)));
}
#elif defined(RC_ROPE_NEON)
inline V4 Load(const glm::vec4& p) {
    return {vld1q_f32(&p.x)};
}
inline void Store(glm::vec4& p, V4 a) {
    vst1q_f32(&p.x, a.v);
}
inline V4 Splat(float s) {
    return {vdupq_n_f32(s)};
}
inline V4 operator+(V4 a, V4 b) {
    return {vaddq_f32(a.v, b.v)};
}
inline V4 operator-(V4 a, V4 b) {
    return {vsubq_f32(a.v, b.v)};
}
inline V4 operator*(V4 a, V4 b) {
    return {vmulq_f32(a.v, b.v)};
}
inline V4 operator*(V4 a, float s) {
    return {vmulq_n_f32(a.v, s)};
}
inline float Dot(V4 a, V4 b) {
    const float32x4_t m = vmulq_f32(a.v, b.v);
    const float32x2_t s = vadd_f32(vget_low_f32(m), vget_high_f32(m));
    return vget_lane_f32(vpadd_f32(s, s), 0);
}
#else
inline V4 Load(const glm::vec4& p) {
    return {p};
}
inline void Store(glm::vec4& p, V4 a) {
    p = a.v;
}
inline V4 Splat(float s) {
    return {glm::vec4(s)};
}
inline V4 operator+(V4 a, V4 b) {
    return {a.v + b.v};
}
inline V4 operator-(V4 a, V4 b) {
    return {a.v - b.v};
}
inline V4 operator*(V4 a, V4 b) {
    return {a.v * b.v};
}
inline V4 operator*(V4 a, float s) {
    return {a.v * s};
}
inline float Dot(V4 a, V4 b) {
    return glm::dot(a.v, b.v);
}
#endif

/// The quaternion scaled to unit length (it must not be zero).
inline glm::quat Normalised(const glm::quat& q) {
    const float s = InvSqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return glm::quat(q.w * s, q.x * s, q.y * s, q.z * s);
}

/// The third director (local z axis) of a unit quaternion.
inline glm::vec3 ThirdDirector(const glm::quat& q) {
    return glm::vec3(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                     q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z);
}

}  // namespace rc::ropemath
