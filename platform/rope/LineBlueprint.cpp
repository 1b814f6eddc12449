/*
 * Turns a path of control points into the rest state of a line. GenerateImmediate drops the
 * previous output, walks the Bezier spans placing particles by arc length, then measures segment
 * lengths from the finished positions. For rods it ends with BuildOrientations, which reads those
 * positions and the segment count, so it has to run last. The arrays run in parallel: n particles
 * give n - 1 segments, and a rod with at least two particles gets n - 2 Darboux entries.
 */
#include "platform/rope/LineBlueprint.h"

#include <algorithm>
#include <cmath>

namespace rc {
namespace {

constexpr int kArcSamples = 4;         // polyline samples per span for arc length
constexpr float kMinSpacing = 0.005f;  // bound on particle density
constexpr float kCoincident = 1e-5f;   // spans shorter than this share a particle

glm::vec3 Bezier(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
                 float u) {
    const float v = 1.0f - u;
    return (v * v * v) * p0 + (3.0f * v * v * u) * p1 + (3.0f * v * u * u) * p2 + (u * u * u) * p3;
}

// Any unit vector perpendicular to d.
glm::vec3 AnyPerpendicular(const glm::vec3& d) {
    // The helper axis must not be nearly parallel to d, or the cross product vanishes and cannot
    // be normalised. For d = (0, 0, 1) the x axis is taken and the result is (1, 0, 0).
    const glm::vec3 axis = std::abs(d.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(glm::cross(d, axis), d));
}

}  // namespace

void LineBlueprint::GenerateImmediate() {
    const std::vector<ControlPoint>& cps = path_.Points();
    positions_.clear();
    masses_.clear();
    particleRotMasses_.clear();
    radii_.clear();
    filters_.clear();
    colours_.clear();
    arcLengths_.clear();
    restLengths_.clear();
    orientations_.clear();
    darboux_.clear();
    rotMasses_.clear();
    // Groups keep their vectors and strings between generations.
    groups_.resize(cps.size());
    restLength_ = 0.0f;
    // Counted before the early return, because emptying the path also changes the generated data.
    ++version_;
    if (cps.empty()) return;

    // Resolution 10 gives a spacing of 0.1; resolution 1000 would give 0.001 and is raised to
    // 0.005. Zero stands for one segment per span.
    const float spacing = resolution_ > 0.0f ? std::max(1.0f / resolution_, kMinSpacing) : 0.0f;
    auto addParticle = [&](const glm::vec3& p, const ControlPoint& a, const ControlPoint& b, float f) {
        positions_.push_back(p);
        masses_.push_back(std::max(a.mass + (b.mass - a.mass) * f, 1e-4f));
        particleRotMasses_.push_back(
            std::max(a.rotationalMass + (b.rotationalMass - a.rotationalMass) * f, 1e-5f));
        radii_.push_back(std::max(thickness_ * (a.thickness + (b.thickness - a.thickness) * f), 0.0f));
        // A filter cannot be blended like the mass or colour, so inner particles keep that of the
        // span's start.
        filters_.push_back(f < 1.0f ? a.filter : b.filter);
        colours_.push_back(a.colour + (b.colour - a.colour) * f);
    };
    // Points group i at the particle added last, so it must run after that control point's
    // addParticle.
    auto setGroup = [&](int i) {
        ParticleGroup& g = groups_[i];
        g.name = cps[i].name;
        g.index = i;
        g.particleIndices.clear();
        g.particleIndices.push_back(static_cast<int>(positions_.size()) - 1);
    };

    addParticle(cps[0].position, cps[0], cps[0], 0.0f);
    setGroup(0);
    float cumulative[kArcSamples + 1];
    glm::vec3 samples[kArcSamples + 1];
    for (size_t i = 0; i + 1 < cps.size(); ++i) {
        const ControlPoint& a = cps[i];
        const ControlPoint& b = cps[i + 1];
        const glm::vec3 p0 = a.position, p1 = a.position + a.outTangent, p2 = b.position + b.inTangent,
                        p3 = b.position;
        samples[0] = p0;
        cumulative[0] = 0.0f;
        for (int s = 1; s <= kArcSamples; ++s) {
            samples[s] = Bezier(p0, p1, p2, p3, static_cast<float>(s) / kArcSamples);
            cumulative[s] = cumulative[s - 1] + glm::length(samples[s] - samples[s - 1]);
        }
        // A repeated control point adds no particle: a zero-length segment would have no direction
        // to normalise in BuildOrientations.
        if (cumulative[kArcSamples] < kCoincident && glm::length(p3 - p0) < kCoincident) {
            setGroup(static_cast<int>(i) + 1);  // shares the previous particle
            continue;
        }
        const float length = cumulative[kArcSamples];
        const int segments =
            spacing > 0.0f ? std::max(1, static_cast<int>(std::lround(length / spacing))) : 1;
        int s = 0;
        // Inverts the arc length table: finds the chord holding the target distance and
        // interpolates the curve parameter within it. With cumulative lengths 0, 1, 3, 4, 5 and
        // two segments, the target 2.5 lies in chord 1, f = 0.75 and u = 1.75 / 4 = 0.4375.
        // Targets rise with k, so s never has to go back.
        for (int k = 1; k < segments; ++k) {
            const float target = length * static_cast<float>(k) / segments;
            while (s < kArcSamples - 1 && cumulative[s + 1] < target) ++s;
            const float span = cumulative[s + 1] - cumulative[s];
            const float f = span > 0.0f ? (target - cumulative[s]) / span : 0.0f;
            const float u = (static_cast<float>(s) + f) / kArcSamples;
            addParticle(Bezier(p0, p1, p2, p3, u), a, b, static_cast<float>(k) / segments);
        }
        // Uses the control point itself, not an evaluated curve point, so the next span starts
        // exactly here.
        addParticle(p3, a, b, 1.0f);
        setGroup(static_cast<int>(i) + 1);
    }

    const int n = static_cast<int>(positions_.size());
    arcLengths_.push_back(0.0f);
    for (int k = 0; k + 1 < n; ++k) {
        // Measured straight between particles, so on a curved path the total is somewhat less than
        // the curve's own length.
        const float l = glm::length(positions_[k + 1] - positions_[k]);
        restLengths_.push_back(l);
        restLength_ += l;
        arcLengths_.push_back(restLength_);
        rotMasses_.push_back(0.5f * (particleRotMasses_[k] + particleRotMasses_[k + 1]));
    }
    if (IsRod()) BuildOrientations();
}

// Segment frames by parallel transport from the first control point's normal, so the rest
// shape carries no artificial twist; the Darboux quaternions capture the drawn curvature.
void LineBlueprint::BuildOrientations() {
    const int segs = SegmentCount();
    if (segs == 0) return;
    const glm::vec3 normal = path_.Points().front().normal;
    glm::vec3 prevDir = glm::normalize(positions_[1] - positions_[0]);
    {
        // Removes the part of the normal along the segment. If almost nothing is left, the normal
        // was parallel to it and any perpendicular serves.
        const glm::vec3 proj = normal - glm::dot(normal, prevDir) * prevDir;
        const glm::vec3 d1 = glm::length(proj) > 1e-4f ? glm::normalize(proj) : AnyPerpendicular(prevDir);
        orientations_.push_back(
            glm::normalize(glm::quat_cast(glm::mat3(d1, glm::cross(prevDir, d1), prevDir))));
    }
    for (int k = 1; k < segs; ++k) {
        const glm::vec3 d3 = glm::normalize(positions_[k + 1] - positions_[k]);
        // The shortest rotation taking the previous direction onto this one.
        const float c = glm::dot(prevDir, d3);
        glm::quat turn;
        // The quaternion (1 + c, cross product) normalises to the half-angle form: for a right
        // angle, (1, axis) becomes (0.707, 0.707 axis). Near a full reversal both parts approach
        // zero, so a half turn about a perpendicular is used instead.
        if (c > -0.9999f) {
            const glm::vec3 axis = glm::cross(prevDir, d3);
            turn = glm::normalize(glm::quat(1.0f + c, axis.x, axis.y, axis.z));
        } else {
            const glm::vec3 axis = AnyPerpendicular(prevDir);
            turn = glm::quat(0.0f, axis.x, axis.y, axis.z);
        }
        // The turn is expressed in the blueprint's space, hence it multiplies from the left.
        orientations_.push_back(glm::normalize(turn * orientations_.back()));
        prevDir = d3;
    }
    // Each entry is the next frame seen from the current one, the identity where the line runs
    // straight.
    for (int k = 0; k + 1 < segs; ++k)
        darboux_.push_back(glm::conjugate(orientations_[k]) * orientations_[k + 1]);
}

}  // namespace rc
