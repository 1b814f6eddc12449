// The contact kernels once per SIMD target (Highway re-includes this file for each), with a
// dispatcher that picks the best target of the machine at run time, and plain loops without
// the SIMD library. Lanes and loops use the same formula; the codes only decide which
// candidates skip the exact test, and their reach is generous enough for any rounding.

#ifndef RC_ROPE_CONTACT_KERNELS_SHARED
#define RC_ROPE_CONTACT_KERNELS_SHARED

#include "platform/rope/ContactKernels.h"

#include <cmath>

namespace rc::contactkernels {
namespace plain {

// Gives the code of one particle, and is shared by the short batches of the SIMD build and by the
// plain build. With centre 0, no rotation, half extents 1 and radius 0.1, a particle at (2,0,-3)
// has a reach of about 1.10015, so bits 1 and 32 are set and the code is 33.
inline uint32_t BoxOutcode(const glm::vec4& x, float radius, const glm::vec3& centre, const glm::mat3& m,
                           const glm::vec3& half) {
    const glm::vec3 r = glm::vec3(x) - centre;
    const glm::vec3 q = m * r;
    // The allowance grows with the distance from the centre, as rounding in the rotated
    // coordinates does, and has a small floor near zero. BoxOutcodesImpl must use the same three
    // constants, or a particle's code could depend on the batch it falls in.
    const float extra = radius * 1.001f + (1e-5f * (std::abs(r.x) + std::abs(r.y) + std::abs(r.z)) + 1e-6f);
    const glm::vec3 reach = half + extra;
    return (q.x > reach.x ? 1u : 0u) | (q.x < -reach.x ? 2u : 0u) | (q.y > reach.y ? 4u : 0u) |
           (q.y < -reach.y ? 8u : 0u) | (q.z > reach.z ? 16u : 0u) | (q.z < -reach.z ? 32u : 0u);
}

}  // namespace plain
}  // namespace rc::contactkernels

#endif  // RC_ROPE_CONTACT_KERNELS_SHARED

#if defined(RC_HAVE_HWY)

#undef HWY_TARGET_INCLUDE
// This must remain the path of this very file, because foreach_target.h includes whatever it
// names. Moving or renaming the file means changing it too.
#define HWY_TARGET_INCLUDE "platform/rope/ContactKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

// Functions between this macro and HWY_AFTER_NAMESPACE are compiled with the instruction set of
// the current target. HWY_NAMESPACE differs per target, which keeps the repeated definitions
// apart.
HWY_BEFORE_NAMESPACE();
namespace rc::contactkernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Computes the formula of plain::BoxOutcode for a whole vector of particles at a time. Inputs and
// outputs need no vector alignment, but x must be contiguous, since it is read as a flat array of
// four floats per particle.
void BoxOutcodesImpl(const glm::vec4* x, const float* radius, int count, const glm::vec3& centre,
                     const glm::mat3& m, const glm::vec3& half, uint32_t* codes) {
    const hn::ScalableTag<float> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    using V = hn::Vec<decltype(d)>;
    const int lanes = static_cast<int>(hn::Lanes(d));
    // Too few particles for one full vector. Leaving here also guarantees that count - lanes is
    // not negative for the closing batch. Refreshing two particles after a contact takes this path
    // on vectors of four or more lanes.
    if (count < lanes) {
        for (int k = 0; k < count; ++k) codes[k] = plain::BoxOutcode(x[k], radius[k], centre, m, half);
        return;
    }
    const V cx = hn::Set(d, centre.x), cy = hn::Set(d, centre.y), cz = hn::Set(d, centre.z);
    const V m00 = hn::Set(d, m[0][0]), m01 = hn::Set(d, m[0][1]), m02 = hn::Set(d, m[0][2]);
    const V m10 = hn::Set(d, m[1][0]), m11 = hn::Set(d, m[1][1]), m12 = hn::Set(d, m[1][2]);
    const V m20 = hn::Set(d, m[2][0]), m21 = hn::Set(d, m[2][1]), m22 = hn::Set(d, m[2][2]);
    const V hx = hn::Set(d, half.x), hy = hn::Set(d, half.y), hz = hn::Set(d, half.z);
    const V grow = hn::Set(d, 1.001f), rel = hn::Set(d, 1e-5f), abs0 = hn::Set(d, 1e-6f);
    const float* p = &x[0].x;
    auto batch = [&](int k) {
        V px, py, pz, pw;
        hn::LoadInterleaved4(d, p + 4 * k, px, py, pz, pw);
        const V rx = hn::Sub(px, cx), ry = hn::Sub(py, cy), rz = hn::Sub(pz, cz);
        // Column-major: q = m[0] r.x + m[1] r.y + m[2] r.z.
        const V qx = hn::Add(hn::Add(hn::Mul(m00, rx), hn::Mul(m10, ry)), hn::Mul(m20, rz));
        const V qy = hn::Add(hn::Add(hn::Mul(m01, rx), hn::Mul(m11, ry)), hn::Mul(m21, rz));
        const V qz = hn::Add(hn::Add(hn::Mul(m02, rx), hn::Mul(m12, ry)), hn::Mul(m22, rz));
        const V size = hn::Add(hn::Add(hn::Abs(rx), hn::Abs(ry)), hn::Abs(rz));
        const V extra = hn::Add(hn::Mul(hn::LoadU(d, radius + k), grow), hn::Add(hn::Mul(rel, size), abs0));
        const V ex = hn::Add(hx, extra), ey = hn::Add(hy, extra), ez = hn::Add(hz, extra);
        // Turns a comparison into its bit or zero, so the six results can be combined with Or. The
        // mask comes from float lanes and has to be rebound before it can select unsigned values.
        auto bit = [&](auto mask, uint32_t value) {
            return hn::IfThenElseZero(hn::RebindMask(du, mask), hn::Set(du, value));
        };
        const auto code = hn::Or(hn::Or(hn::Or(bit(hn::Gt(qx, ex), 1u), bit(hn::Lt(qx, hn::Neg(ex)), 2u)),
                                        hn::Or(bit(hn::Gt(qy, ey), 4u), bit(hn::Lt(qy, hn::Neg(ey)), 8u))),
                                 hn::Or(bit(hn::Gt(qz, ez), 16u), bit(hn::Lt(qz, hn::Neg(ez)), 32u)));
        hn::StoreU(code, du, codes + k);
    };
    int k = 0;
    // With 8 lanes and 19 particles, batches start at 0 and 8, and the closing one at 11. It
    // writes codes 11 to 15 a second time with equal values and never reads or writes past count.
    for (; k + lanes <= count; k += lanes) batch(k);
    // The last particles in one more batch that ends at count (codes are recomputed alike).
    if (k < count) batch(count - lanes);
}

// Compares many segments at once by loading the codes at two offsets. Entries up to end - 1 plus
// the larger of da and db must exist. For codes {1, 1, 0, 4}, da = 0, db = 1 and end = 3, segment
// 0 shares bit 1 and is skipped, and segment 1 gives 1 & 0 = 0, so 1 is returned.
int FirstOpenImpl(const uint32_t* codes, int from, int end, int da, int db) {
    const hn::ScalableTag<uint32_t> du;
    const int lanes = static_cast<int>(hn::Lanes(du));
    const auto zero = hn::Zero(du);
    int o = from;
    for (; o + lanes <= end; o += lanes) {
        const auto shared = hn::And(hn::LoadU(du, codes + o + da), hn::LoadU(du, codes + o + db));
        // FindFirstTrue gives -1 when no lane matches, hence the sign test before the lane is
        // added to o.
        const intptr_t first = hn::FindFirstTrue(du, hn::Eq(shared, zero));
        if (first >= 0) return o + static_cast<int>(first);
    }
    // The remaining segments, fewer than a vector, are tested singly so that no load runs past the
    // codes.
    for (; o < end; ++o)
        if ((codes[o + da] & codes[o + db]) == 0) return o;
    return end;
}

}  // namespace HWY_NAMESPACE
}  // namespace rc::contactkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rc::contactkernels {

// The export tables refer to the versions built for every target, so they stand in the HWY_ONCE
// part, which is compiled a single time after them.
HWY_EXPORT(BoxOutcodesImpl);
HWY_EXPORT(FirstOpenImpl);

void BoxOutcodes(const glm::vec4* x, const float* radius, int count, const glm::vec3& centre,
                 const glm::mat3& toLocal, const glm::vec3& halfExtents, uint32_t* codes) {
    HWY_DYNAMIC_DISPATCH(BoxOutcodesImpl)(x, radius, count, centre, toLocal, halfExtents, codes);
}
int FirstOpen(const uint32_t* codes, int from, int end, int da, int db) {
    return HWY_DYNAMIC_DISPATCH(FirstOpenImpl)(codes, from, end, da, db);
}

}  // namespace rc::contactkernels
#endif  // HWY_ONCE

#else  // no SIMD library: plain loops

namespace rc::contactkernels {

// The same contract as the SIMD build, one particle at a time. A count of zero writes nothing.
void BoxOutcodes(const glm::vec4* x, const float* radius, int count, const glm::vec3& centre,
                 const glm::mat3& toLocal, const glm::vec3& halfExtents, uint32_t* codes) {
    for (int k = 0; k < count; ++k)
        codes[k] = plain::BoxOutcode(x[k], radius[k], centre, toLocal, halfExtents);
}
// An empty range returns end, as in the SIMD version, so the caller's test for a finished run
// works in both builds.
int FirstOpen(const uint32_t* codes, int from, int end, int da, int db) {
    for (int o = from; o < end; ++o)
        if ((codes[o + da] & codes[o + db]) == 0) return o;
    return end;
}

}  // namespace rc::contactkernels

#endif
