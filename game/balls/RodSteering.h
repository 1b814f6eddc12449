#pragma once
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace rc {

/// World positions of every drawn rod's particles: one list per rod, in particle order
/// (from where the stroke began to where it ended).
using RodPositions = std::vector<std::vector<glm::vec3>>;

/// Tuning of the push along rods.
struct SteeringParams {
    float DetectionGap = 1.0f;              ///< farthest ball-to-particle distance that still steers
    glm::vec3 OffsetDir{0.0f, 1.0f, 0.0f};  ///< added to the segment direction before normalising
    float BallSlideForceMag = 20.0f;        ///< magnitude of the push
};

/// One ball's steering outcome.
struct SteeringResult {
    glm::vec3 Force{0.0f};    ///< the target force to give the ball
    bool HasPush = false;     ///< a non-final particle lay within reach (the debug arrow is shown)
    glm::vec3 PushDir{0.0f};  ///< the push direction when HasPush
};

/// The steering of balls along drawn rods: for a ball, the nearest rod particle within reach
/// gives a push along the rod's drawing direction tilted by the offset, unless the ball already
/// travels that way. SetRods takes one step's rods; every ball of that step is then steered
/// against them. Particles are visited in rod and particle order (ties keep the earlier);
/// boxes around runs of particles only let the scan skip runs that cannot be within reach.
class RodSteering {
public:
    /// Take the rods of this step (kept by reference until the next SetRods).
    void SetRods(const RodPositions& rods);
    /// The nearest particle within reach: rod and particle index, or {-1, -1}.
    glm::ivec2 FindNearest(const glm::vec3& ballPos, float detectionGap) const;
    /// The target force for one ball at a position moving with a velocity.
    SteeringResult Steer(const glm::vec3& ballPos, const glm::vec3& ballVel,
                         const SteeringParams& params) const;

    /// v / |v|, or zero when |v| is not above 0.00001.
    static glm::vec3 Normalize(const glm::vec3& v);
    /// FindNearest against rods given directly.
    static glm::ivec2 FindNearest(const glm::vec3& ballPos, const RodPositions& rods, float detectionGap);
    /// Steer against rods given directly.
    static SteeringResult Steer(const glm::vec3& ballPos, const glm::vec3& ballVel, const RodPositions& rods,
                                const SteeringParams& params);
    /// Steer many balls against the same rods: forces[i] is the target force of ball i.
    void SteerAll(std::span<const glm::vec3> positions, std::span<const glm::vec3> velocities,
                  const SteeringParams& params, std::span<glm::vec3> forces) const;

    /// Particles per box.
    static constexpr int kRun = 16;

private:
    struct Box {
        glm::vec3 min, max;
    };
    const RodPositions* rods_ = nullptr;
    std::vector<Box> boxes_;        // all rods' runs, rod after rod
    std::vector<size_t> firstBox_;  // per rod: index of its first box
};

}  // namespace rc
