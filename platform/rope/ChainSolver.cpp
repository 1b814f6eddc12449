#include "platform/rope/ChainSolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rope/RopeMath.h"

namespace rc {
namespace {

using ropemath::AddXyz;
using ropemath::Dot;
using ropemath::InvSqrt;
using ropemath::Load;
using ropemath::Normalised;
using ropemath::Store;
using ropemath::ThirdDirector;
using ropemath::V4;
using ropemath::Xyz;

inline float SafeInverse(float x) {
    return x > 1e-12f ? 1.0f / x : 0.0f;
}

// (0, v) * q: a pure quaternion times a quaternion.
inline glm::quat PureMul(const glm::vec3& v, const glm::quat& q) {
    return glm::quat(-(v.x * q.x + v.y * q.y + v.z * q.z), q.w * v.x + v.y * q.z - v.z * q.y,
                     q.w * v.y + v.z * q.x - v.x * q.z, q.w * v.z + v.x * q.y - v.y * q.x);
}

// Stretch-shear of one rod segment: the edge vector over rest length should equal the
// segment's third director.
inline void StretchShear(ParticleArrays& p, SegmentArrays& s, int seg, int i) {
    const float inv = s.invDenom[seg];
    if (inv == 0.0f) return;
    const float wi = p.invMass[i], wj = p.invMass[i + 1], wq = s.invInertia[seg];
    glm::quat& q = s.orientation[seg];
    const glm::vec3 gamma =
        ((Xyz(p.positions[i + 1]) - Xyz(p.positions[i])) * s.invRestLength[seg] - ThirdDirector(q)) * inv;
    AddXyz(p.positions[i], wi * gamma);
    AddXyz(p.positions[i + 1], -wj * gamma);
    if (wq > 0.0f) {
        // q += (0, gamma) * q * conj(e3), scaled.
        const glm::quat qe3(q.z, -q.y, q.x, -q.w);
        const glm::quat dq = PureMul(gamma, qe3);
        // Left unnormalised: the bend-twist sweep that follows normalises every segment.
        const float k = 2.0f * wq * s.restLength[seg];
        q = glm::quat(q.w + dq.w * k, q.x + dq.x * k, q.y + dq.y * k, q.z + dq.z * k);
    }
}

inline void Distance(ParticleArrays& p, SegmentArrays& s, int seg, int i, float invH2) {
    const float inv = s.invDenom[seg];
    if (inv == 0.0f) return;
    const V4 xi = Load(p.positions[i]), xj = Load(p.positions[i + 1]);
    const V4 d = xj - xi;
    const float l2 = Dot(d, d);
    if (l2 < 1e-18f) return;
    const float invLen = InvSqrt(l2);
    const float dl = (l2 * invLen - s.restLength[seg]) * inv;
    const V4 n = d * (dl * invLen);
    Store(p.positions[i], xi + n * p.invMass[i]);
    Store(p.positions[i + 1], xj - n * p.invMass[i + 1]);
    s.tension[seg] = std::max(s.tension[seg], dl * invH2);
}

// Span limit of rope particles i and j = i + span (see chainkernels::Spans); the same
// arithmetic as the SIMD kernel.
inline void Span(ParticleArrays& p, const float* arc, int p0, int i, int span) {
    const int gi = p0 + i, gj = p0 + i + span;
    const float ws = p.invMass[gi] + p.invMass[gj];
    if (!(ws > 0.0f)) return;
    const V4 xi = Load(p.positions[gi]), xj = Load(p.positions[gj]);
    const V4 d = xj - xi;
    const float l2 = Dot(d, d);
    const float length = arc[i + span] - arc[i];
    if (!(l2 > length * length)) return;
    const float invLen = InvSqrt(l2);
    const V4 n = d * ((l2 * invLen - length) / ws * invLen);
    Store(p.positions[gi], xi + n * p.invMass[gi]);
    Store(p.positions[gj], xj - n * p.invMass[gj]);
}

// Spans of 24 particles: a single iteration carries a pin's support only a few particles down
// a chain per sub-step, so a long slack rope stretches under its own weight and hangs too low;
// limits over long spans pull it back within one sub-step. Shorter spans would also take away
// the local give of a tight rope under a ball, which the rope levels play with; longer ones add
// little at their cost. They hold only ropes that may not stretch (no compliance) and are
// whole: a tearing rope's load stays on its segments.
constexpr int kSpan = 24;

bool UsesSpans(const SegmentArrays& s, const ActorRecord& a) {
    if (a.tearing || a.stretchCompliance != 0.0f ||
        a.arcLengths.size() != static_cast<size_t>(a.particleCount))
        return false;
    // memchr scans the flags many at a time; this runs for every rope in every sub-step.
    return a.segmentCount == 0 ||
           std::memchr(s.broken.data() + a.segmentOffset, 1, a.segmentCount) == nullptr;
}

// Bending of three consecutive rope particles: the middle one may leave the triple's centroid
// by up to maxBending before the constraint pushes back.
inline void Bend(ParticleArrays& p, const SegmentArrays& s, int seg, int i, float maxBending) {
    const float inv = s.invDenomBend[seg];
    if (inv == 0.0f) return;
    const V4 x0 = Load(p.positions[i]), x1 = Load(p.positions[i + 1]), x2 = Load(p.positions[i + 2]);
    const V4 d = x1 - (x0 + x1 + x2) * (1.0f / 3.0f);
    const float l2 = Dot(d, d);
    if (l2 <= maxBending * maxBending || l2 < 1e-18f) return;
    const float invLen = InvSqrt(l2);
    const V4 u = d * ((l2 * invLen - maxBending) * inv * invLen * (1.0f / 3.0f));
    Store(p.positions[i], x0 + u * p.invMass[i]);
    Store(p.positions[i + 1], x1 - u * (2.0f * p.invMass[i + 1]));
    Store(p.positions[i + 2], x2 + u * p.invMass[i + 2]);
}

// Direct solve of the chain's edge constraints e_k = x(k+1) - x(k) - l_k d3(q_k) = 0 for all k
// at once: J W J^T is tridiagonal (diagonal w_k + w_(k+1), off-diagonal -w_(k+1)) and shared by
// the three axes. It depends only on the inverse masses, so it is factored once per step and
// each sub-step runs one forward and one back substitution. Support from the chain's pins thus
// reaches every particle within one iteration.
void DirectEdges(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a) {
    const int n = a.segmentCount;
    const int p0 = a.particleOffset, s0 = a.segmentOffset;
    const float* c = s.solveC.data() + s0;
    const float* inv = s.solveInv.data() + s0;
    const float* w = p.invMass.data() + p0;
    const float* rest = s.restLength.data() + s0;
    const glm::quat* q = s.orientation.data() + s0;
    glm::vec3* d = s.solveD.data() + s0;
    glm::vec4* x = p.positions.data() + p0;
    glm::vec3 prev(0.0f);
    for (int k = 0; k < n; ++k) {
        const glm::vec3 rhs = rest[k] * ThirdDirector(q[k]) - (Xyz(x[k + 1]) - Xyz(x[k]));
        prev = (rhs + w[k] * prev) * inv[k];  // A(k, k-1) = -w_k
        d[k] = prev;
    }
    for (int k = n - 2; k >= 0; --k) d[k] -= c[k] * d[k + 1];
    // dx_k = w_k (lambda_(k-1) - lambda_k).
    AddXyz(x[0], -w[0] * d[0]);
    for (int k = 1; k < n; ++k) AddXyz(x[k], w[k] * (d[k - 1] - d[k]));
    AddXyz(x[n], w[n] * d[n - 1]);
}

// Direct solve of the chain's bend-twist constraints: segment k + 1 should sit at segment k's
// orientation times the rest Darboux quaternion. The error of pair k is the world-frame rotation
// vector e_k of q(k+1) conj(q_k rest_k); a small world rotation a_k of every segment changes it by
// a_(k+1) - a_k, so J W J^T is the same tridiagonal as the edge system with the segments'
// inverse inertias, factored once per step. Solving all pairs at once holds a curved rod's
// frames to the pins along its whole length in every sub-step; sweeping pair by pair leaves
// orientation errors that the edge solve turns into lever-arm motion, and a strongly curved
// rod then starts to whirl out of its plane.
void DirectBend(SegmentArrays& s, const ActorRecord& a, bool keepShape) {
    const int n = a.segmentCount;
    const int s0 = a.segmentOffset;
    glm::quat* q = s.orientation.data() + s0;
    if (n == 1) {
        q[0] = Normalised(q[0]);
        return;
    }
    const float* c = s.bendC.data() + s0;
    const float* inv = s.bendInv.data() + s0;
    const float* w = s.invInertia.data() + s0;
    const glm::quat* rest = s.restDarboux.data() + s0;
    glm::vec3* d = s.solveD.data() + s0;
    // Stretch-shear leaves orientations unnormalised.
    for (int k = 0; k < n; ++k) q[k] = Normalised(q[k]);
    glm::vec3 prev(0.0f);
    for (int k = 0; k + 1 < n; ++k) {
        const glm::quat target = keepShape ? q[k] * rest[k] : q[k];
        const glm::quat e = q[k + 1] * glm::conjugate(target);
        const float sign = e.w < 0.0f ? -2.0f : 2.0f;  // the short way round
        const glm::vec3 rhs(-sign * e.x, -sign * e.y, -sign * e.z);
        prev = (rhs + w[k] * prev) * inv[k];
        d[k] = prev;
    }
    for (int k = n - 3; k >= 0; --k) d[k] -= c[k] * d[k + 1];
    // a_k = w_k (lambda_(k-1) - lambda_k); q += 0.5 (0, a) q.
    auto rotate = [&](int k, const glm::vec3& r) {
        const glm::quat dq = PureMul(r, q[k]);
        q[k] = Normalised(glm::quat(q[k].w + 0.5f * dq.w, q[k].x + 0.5f * dq.x, q[k].y + 0.5f * dq.y,
                                    q[k].z + 0.5f * dq.z));
    };
    if (w[0] > 0.0f) rotate(0, -w[0] * d[0]);
    for (int k = 1; k + 1 < n; ++k)
        if (w[k] > 0.0f) rotate(k, w[k] * (d[k - 1] - d[k]));
    if (w[n - 1] > 0.0f) rotate(n - 1, w[n - 1] * d[n - 2]);
}

// The arrays of the velocity and prediction kernels for one chain.
rodkernels::MotionChain Motion(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a) {
    const int p0 = a.particleOffset, s0 = a.segmentOffset;
    return {p.positions.data() + p0,
            p.previous.data() + p0,
            p.velocities.data() + p0,
            p.invMass.data() + p0,
            a.particleCount,
            s.orientation.data() + s0,
            s.previousOrientation.data() + s0,
            s.angularVelocity.data() + s0,
            s.invInertia.data() + s0,
            a.kind == ActorKind::Rod ? a.segmentCount : 0};
}

// omega = 2 Im(q * conj(p)) / h, on the short way round.
inline glm::vec3 AngularVelocity(const glm::quat& q, const glm::quat& pr, float invH) {
    const glm::vec3 qv(q.x, q.y, q.z), pv(pr.x, pr.y, pr.z);
    const float w = q.w * pr.w + glm::dot(qv, pv);
    const glm::vec3 v = pr.w * qv - q.w * pv - glm::cross(qv, pv);
    return v * ((w < 0.0f ? -2.0f : 2.0f) * invH);
}

// q advanced by angular velocity w over h (k2 = h / 2).
inline glm::quat Advance(const glm::quat& q, const glm::vec3& w, float k2) {
    const glm::quat dq = PureMul(w, q);
    return Normalised(glm::quat(q.w + dq.w * k2, q.x + dq.x * k2, q.y + dq.y * k2, q.z + dq.z * k2));
}

}  // namespace

void ChainSolver::PrepareStep(const ParticleArrays& p, SegmentArrays& s, ActorRecord& a, float h) {
    const int n = a.segmentCount;
    if (n == 0) return;
    const float invH2 = 1.0f / (h * h);
    const float aStretch = a.stretchCompliance * invH2, aBend = a.bendCompliance * invH2;
    const float* w = p.invMass.data() + a.particleOffset;
    const int s0 = a.segmentOffset;
    if (a.kind == ActorKind::Rope) {
        // Torn segments (and triples across them) get zero denominators: they are left out.
        for (int k = 0; k < n; ++k) {
            const float sum = w[k] + w[k + 1];
            const bool torn = s.broken[s0 + k] != 0;
            s.invDenom[s0 + k] = sum > 0.0f && !torn ? 1.0f / (sum + aStretch) : 0.0f;
            const float bend = k + 1 < n ? (w[k] + 4.0f * w[k + 1] + w[k + 2]) * (1.0f / 9.0f) : 0.0f;
            const bool bendTorn = torn || (k + 1 < n && s.broken[s0 + k + 1] != 0);
            s.invDenomBend[s0 + k] = bend > 0.0f && !bendTorn ? 1.0f / (bend + aBend) : 0.0f;
        }
        return;
    }
    // The factors below are a chain of divisions along the rod, while a rod's pins and masses
    // seldom change from step to step: when every input has the same bits as last time, the
    // factors in the segment arrays still hold.
    const float* wq = s.invInertia.data() + s0;
    const float* rest = s.restLength.data() + s0;
    const float head[2] = {aStretch, aBend};
    const size_t count = 3 * static_cast<size_t>(n) + 3;
    std::vector<float>& from = a.factoredFrom;
    auto same = [&](size_t at, const float* x, int size) {
        return std::memcmp(from.data() + at, x, sizeof(float) * static_cast<size_t>(size)) == 0;
    };
    if (a.factoredAt == s0 && a.factoredVersion == a.version && from.size() == count && same(0, head, 2) &&
        same(2, w, n + 1) && same(n + 3, wq, n) && same(2 * n + 3, rest, n))
        return;
    from.resize(count);
    std::copy_n(head, 2, from.begin());
    std::copy_n(w, n + 1, from.begin() + 2);
    std::copy_n(wq, n, from.begin() + (n + 3));
    std::copy_n(rest, n, from.begin() + (2 * n + 3));
    a.factoredAt = s0;
    a.factoredVersion = a.version;
    // Factor the edge system (see DirectEdges) and the bend-twist system of pairs 0 .. n - 2 (see
    // DirectBend) in one loop: each is a chain of divisions, and interleaved their latencies overlap.
    float prevC = 0.0f, prevBendC = 0.0f;
    for (int k = 0; k < n; ++k) {
        const int seg = s0 + k;
        const float l = s.restLength[seg];
        s.invDenom[seg] =
            l > 0.0f ? SafeInverse((w[k] + w[k + 1]) / l + 4.0f * wq[k] * l + aStretch * l) : 0.0f;
        const float lower = k > 0 ? -w[k] : 0.0f;
        const float diag = w[k] + w[k + 1] + aStretch - lower * prevC;
        s.solveInv[seg] = SafeInverse(diag);  // 0: both ends held, the row decouples
        s.solveC[seg] = -w[k + 1] * s.solveInv[seg];
        prevC = s.solveC[seg];
        if (k + 1 < n) {
            const float bendLower = k > 0 ? -wq[k] : 0.0f;
            const float bendDiag = wq[k] + wq[k + 1] + aBend - bendLower * prevBendC;
            s.bendInv[seg] = SafeInverse(bendDiag);  // 0: both ends held, the pair decouples
            s.bendC[seg] = -wq[k + 1] * s.bendInv[seg];
            prevBendC = s.bendC[seg];
        }
    }
}

void ChainSolver::Predict(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a, const glm::vec3& gravity,
                          float h, float damping, bool lanes) {
    const float keep = std::max(0.0f, 1.0f - damping * h);
    if (lanes && rodkernels::Available() && a.particleCount > 0) {
        rodkernels::Predict(Motion(p, s, a), {h, 1.0f / h, keep, 0.5f * h, glm::vec4(gravity * h, 0.0f)});
        return;
    }
    const V4 dv = Load(glm::vec4(gravity * h, 0.0f));
    const int end = a.particleOffset + a.particleCount;
    for (int i = a.particleOffset; i < end; ++i) {
        const V4 x = Load(p.positions[i]);
        Store(p.previous[i], x);
        if (p.invMass[i] <= 0.0f) continue;
        const V4 v = (Load(p.velocities[i]) + dv) * keep;
        Store(p.velocities[i], v);
        Store(p.positions[i], x + v * h);
    }
    if (a.kind != ActorKind::Rod) return;
    const int segEnd = a.segmentOffset + a.segmentCount;
    const float k2 = 0.5f * h;
    for (int k = a.segmentOffset; k < segEnd; ++k) {
        const glm::quat q = s.orientation[k];
        s.previousOrientation[k] = q;
        if (s.invInertia[k] <= 0.0f) continue;
        const glm::vec3 w = s.angularVelocity[k] * keep;
        s.angularVelocity[k] = w;
        s.orientation[k] = Advance(q, w, k2);
    }
}

void ChainSolver::SolveRod(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a, bool reverse,
                           rodkernels::RodScratch* scratch) {
    const bool keepShape = a.blueprint && a.blueprint->KeepsInitialShape();
    const int n = a.segmentCount;
    if (n == 0) return;
    if (scratch && rodkernels::Available()) {
        const int p0 = a.particleOffset, s0 = a.segmentOffset;
        const rodkernels::RodChain chain{p.positions.data() + p0,
                                         p.invMass.data() + p0,
                                         s.orientation.data() + s0,
                                         s.invInertia.data() + s0,
                                         s.restLength.data() + s0,
                                         s.invRestLength.data() + s0,
                                         s.invDenom.data() + s0,
                                         s.restDarboux.data() + s0,
                                         s.bendC.data() + s0,
                                         s.bendInv.data() + s0,
                                         n};
        rodkernels::SolveRod(chain, reverse, keepShape, *scratch);
        return;
    }
    // Red-black order: constraints of one parity share nothing, so they run without a
    // dependency chain; the parity order alternates between sub-steps.
    for (int pass = 0; pass < 2; ++pass) {
        const int parity = reverse ? 1 - pass : pass;
        for (int k = parity; k < n; k += 2) StretchShear(p, s, a.segmentOffset + k, a.particleOffset + k);
    }
    DirectBend(s, a, keepShape);
}

void ChainSolver::SolveEdgesAndMove(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a,
                                    const glm::vec3& gravity, float h, float damping, bool predictNext,
                                    rodkernels::RodScratch* scratch) {
    const bool edges = a.kind == ActorKind::Rod && a.segmentCount > 0;
    if (edges && scratch && rodkernels::Available()) {
        const int p0 = a.particleOffset, s0 = a.segmentOffset;
        const float keep = std::max(0.0f, 1.0f - damping * h);
        rodkernels::SolveEdgesAndMove(
            {p.positions.data() + p0, p.invMass.data() + p0, s.orientation.data() + s0,
             s.restLength.data() + s0, s.solveC.data() + s0, s.solveInv.data() + s0, a.segmentCount},
            Motion(p, s, a), {h, 1.0f / h, keep, 0.5f * h, glm::vec4(gravity * h, 0.0f)}, predictNext,
            *scratch);
        return;
    }
    if (edges) DirectEdges(p, s, a);
    if (predictNext)
        UpdateAndPredict(p, s, a, gravity, h, damping, scratch != nullptr);
    else
        UpdateVelocities(p, s, a, h, scratch != nullptr);
}

void ChainSolver::SolveRope(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a, float h,
                            chainkernels::ChainScratch* scratch) {
    const float invH2 = 1.0f / (h * h);
    const int n = a.segmentCount;
    if (scratch && chainkernels::Available()) {
        const int p0 = a.particleOffset, s0 = a.segmentOffset;
        const bool spans = UsesSpans(s, a);
        chainkernels::SolveRope(
            {p.positions.data() + p0, p.invMass.data() + p0, s.restLength.data() + s0, s.invDenom.data() + s0,
             s.tension.data() + s0, s.invDenomBend.data() + s0, spans ? a.arcLengths.data() : nullptr,
             a.particleCount, n, kSpan, a.maxBending, invH2},
            *scratch);
        return;
    }
    // Red-black order for distances, three colours for bending triples.
    for (int parity = 0; parity < 2; ++parity) {
        for (int k = parity; k < n; k += 2) {
            const int seg = a.segmentOffset + k;
            if (!s.broken[seg]) Distance(p, s, seg, a.particleOffset + k, invH2);
        }
    }
    if (UsesSpans(s, a)) {
        for (int colour = 0; colour < 2; ++colour)
            for (int first = colour * kSpan; first + kSpan < a.particleCount; first += 2 * kSpan)
                for (int i = first; i < first + kSpan && i + kSpan < a.particleCount; ++i)
                    Span(p, a.arcLengths.data(), a.particleOffset, i, kSpan);
    }
    for (int colour = 0; colour < 3; ++colour) {
        for (int k = colour; k + 1 < n; k += 3) {
            const int seg = a.segmentOffset + k;
            if (!s.broken[seg] && !s.broken[seg + 1]) Bend(p, s, seg, a.particleOffset + k, a.maxBending);
        }
    }
}

void ChainSolver::UpdateVelocities(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a, float h,
                                   bool lanes) {
    const float invH = 1.0f / h;
    if (lanes && rodkernels::Available() && a.particleCount > 0) {
        rodkernels::UpdateVelocities(Motion(p, s, a), invH);
        return;
    }
    const int end = a.particleOffset + a.particleCount;
    for (int i = a.particleOffset; i < end; ++i)
        Store(p.velocities[i], (Load(p.positions[i]) - Load(p.previous[i])) * invH);
    if (a.kind != ActorKind::Rod) return;
    const int segEnd = a.segmentOffset + a.segmentCount;
    for (int k = a.segmentOffset; k < segEnd; ++k)
        s.angularVelocity[k] = AngularVelocity(s.orientation[k], s.previousOrientation[k], invH);
}

void ChainSolver::UpdateAndPredict(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a,
                                   const glm::vec3& gravity, float h, float damping, bool lanes) {
    const float invH = 1.0f / h;
    const float keep = std::max(0.0f, 1.0f - damping * h);
    if (lanes && rodkernels::Available() && a.particleCount > 0) {
        rodkernels::UpdateAndPredict(Motion(p, s, a),
                                     {h, invH, keep, 0.5f * h, glm::vec4(gravity * h, 0.0f)});
        return;
    }
    const V4 dv = Load(glm::vec4(gravity * h, 0.0f));
    const int end = a.particleOffset + a.particleCount;
    for (int i = a.particleOffset; i < end; ++i) {
        const V4 x = Load(p.positions[i]);
        const V4 v = (x - Load(p.previous[i])) * invH;
        Store(p.velocities[i], v);
        Store(p.previous[i], x);
        if (p.invMass[i] <= 0.0f) continue;
        Store(p.positions[i], x + ((v + dv) * keep) * h);
    }
    if (a.kind != ActorKind::Rod) return;
    const int segEnd = a.segmentOffset + a.segmentCount;
    const float k2 = 0.5f * h;
    for (int k = a.segmentOffset; k < segEnd; ++k) {
        const glm::quat q = s.orientation[k];
        const glm::vec3 w = AngularVelocity(q, s.previousOrientation[k], invH);
        s.angularVelocity[k] = w;
        s.previousOrientation[k] = q;
        if (s.invInertia[k] <= 0.0f) continue;
        s.orientation[k] = Advance(q, w * keep, k2);
    }
}

void ChainSolver::UndoPredict(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a) {
    std::copy_n(p.previous.begin() + a.particleOffset, a.particleCount,
                p.positions.begin() + a.particleOffset);
    if (a.kind == ActorKind::Rod)
        std::copy_n(s.previousOrientation.begin() + a.segmentOffset, a.segmentCount,
                    s.orientation.begin() + a.segmentOffset);
}

}  // namespace rc
