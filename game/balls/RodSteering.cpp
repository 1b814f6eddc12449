#include "game/balls/RodSteering.h"

#include <algorithm>
#include <cmath>

namespace rc {

namespace {
// Relative slack on squared distances: a particle whose squared distance exceeds the limit by
// more than this cannot pass the exact distance test, so its square root is never taken.
constexpr float kSquaredSlack = 1.0f + 1e-4f;

float Length(const glm::vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
}  // namespace

glm::vec3 RodSteering::Normalize(const glm::vec3& v) {
    const float m = Length(v);
    return m > 0.00001f ? v / m : glm::vec3(0.0f);
}

void RodSteering::SetRods(const RodPositions& rods) {
    rods_ = &rods;
    boxes_.clear();
    firstBox_.clear();
    for (const std::vector<glm::vec3>& rod : rods) {
        firstBox_.push_back(boxes_.size());
        for (size_t start = 0; start < rod.size(); start += kRun) {
            const size_t end = std::min(rod.size(), start + kRun);
            Box b{rod[start], rod[start]};
            for (size_t j = start + 1; j < end; ++j) {
                b.min = glm::min(b.min, rod[j]);
                b.max = glm::max(b.max, rod[j]);
            }
            boxes_.push_back(b);
        }
    }
}

glm::ivec2 RodSteering::FindNearest(const glm::vec3& ballPos, float detectionGap) const {
    glm::ivec2 best(-1, -1);
    if (!rods_ || !(detectionGap >= 0.0f)) return best;
    float bestD = 0.0f;
    // Squared-distance bound above which no particle can pass the exact tests.
    float limit2 = detectionGap * detectionGap * kSquaredSlack + 1e-12f;
    for (size_t i = 0; i < rods_->size(); ++i) {
        const std::vector<glm::vec3>& rod = (*rods_)[i];
        for (size_t start = 0, box = firstBox_[i]; start < rod.size(); start += kRun, ++box) {
            // Rounding is monotonic, so no particle in the box is nearer than the box itself.
            const Box& b = boxes_[box];
            const glm::vec3 out = glm::max(glm::max(b.min - ballPos, ballPos - b.max), glm::vec3(0.0f));
            if (out.x * out.x + out.y * out.y + out.z * out.z > limit2) continue;
            const size_t end = std::min(rod.size(), start + kRun);
            for (size_t j = start; j < end; ++j) {
                const glm::vec3 d = rod[j] - ballPos;
                const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
                if (d2 > limit2) continue;
                const float dist = std::sqrt(d2);
                if (dist > detectionGap) continue;
                if (best.x < 0 || dist < bestD) {
                    best = glm::ivec2(static_cast<int>(i), static_cast<int>(j));
                    bestD = dist;
                    limit2 = d2 * kSquaredSlack + 1e-12f;
                }
            }
        }
    }
    return best;
}

SteeringResult RodSteering::Steer(const glm::vec3& ballPos, const glm::vec3& ballVel,
                                  const SteeringParams& params) const {
    SteeringResult r;
    const glm::ivec2 best = FindNearest(ballPos, params.DetectionGap);
    if (best.x < 0) return r;
    const std::vector<glm::vec3>& rod = (*rods_)[static_cast<size_t>(best.x)];
    const size_t j = static_cast<size_t>(best.y);
    // The last particle never steers: a ball reaching the end of a rod is let go there.
    if (j + 1 >= rod.size()) return r;
    const glm::vec3 segDir = Normalize(rod[j + 1] - rod[j]);
    r.PushDir = Normalize(segDir + params.OffsetDir);
    r.HasPush = true;
    // A ball already travelling along the push is left alone.
    if (Length(ballVel) > 0.1f && glm::dot(Normalize(ballVel), r.PushDir) > 0.15f) return r;
    r.Force = r.PushDir * params.BallSlideForceMag;
    return r;
}

glm::ivec2 RodSteering::FindNearest(const glm::vec3& ballPos, const RodPositions& rods, float detectionGap) {
    RodSteering s;
    s.SetRods(rods);
    return s.FindNearest(ballPos, detectionGap);
}

SteeringResult RodSteering::Steer(const glm::vec3& ballPos, const glm::vec3& ballVel,
                                  const RodPositions& rods, const SteeringParams& params) {
    RodSteering s;
    s.SetRods(rods);
    return s.Steer(ballPos, ballVel, params);
}

void RodSteering::SteerAll(std::span<const glm::vec3> positions, std::span<const glm::vec3> velocities,
                           const SteeringParams& params, std::span<glm::vec3> forces) const {
    for (size_t i = 0; i < positions.size() && i < forces.size(); ++i) {
        const glm::vec3 v = i < velocities.size() ? velocities[i] : glm::vec3(0.0f);
        forces[i] = Steer(positions[i], v, params).Force;
    }
}

}  // namespace rc
