#pragma once
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/scene/CachedSearch.h"

namespace rc {

class GameRunner;
class RodActor;
class RopeActor;
class SceneObject;

/// Watches the rounds of a run from outside the game's components and reports per round:
/// level, result, ball counts (spawned, collected, killed, fallen), the cup's label, whether
/// the rod was kept and its rest length, the game time from the drop to the win, and once the
/// drop has started each retained rod's drawn samples and current particle positions (ropes too,
/// a torn rope as its pieces). The latest rounds are kept; the count covers them all.
class RoundObserver {
public:
    struct Rod {
        std::string kind = "rod";  // or "rope"
        float restLength = 0.0f;
        std::vector<glm::vec3> drawn;   // the stroke's samples (the blueprint's control points)
        std::vector<glm::vec3> points;  // particle positions at the last observed frame
    };
    struct Round {
        int levelIndex = -1;
        std::string levelName;
        std::string result = "unfinished";
        int ballsSpawned = 0;
        int ballsCollected = 0;
        int ballsKilled = 0;
        int ballsFallen = 0;
        std::string cupText;
        bool rodRetained = false;
        float rodRestLength = 0.0f;
        double dropStart = -1.0;
        double dropToWinSeconds = -1.0;
        std::vector<Rod> rods;
    };

    /// Look at the game after a frame.
    void Observe(GameRunner& runner);
    /// Rounds kept at most; older ones are dropped first.
    static constexpr size_t kKeptRounds = 100;

    const std::deque<Round>& Rounds() const { return rounds_; }
    /// Rounds begun in this run, the dropped ones included.
    int RoundsPlayed() const { return roundsPlayed_; }
    nlohmann::ordered_json ToJson() const;

private:
    std::deque<Round> rounds_;
    // The rod and rope actors under the draw handler, inactive objects included, walked again
    // only when the hierarchy changed.
    CachedSearch<RodActor> rods_;
    CachedSearch<RopeActor> ropes_;
    int roundsPlayed_ = 0;
    uint32_t containerIndex_ = 0;
    uint32_t containerGeneration_ = 0;
    using TrackedBall = std::pair<uint64_t, glm::vec3>;
    std::vector<TrackedBall> balls_;         // handle and last position, sorted by handle
    std::vector<TrackedBall> scratchBalls_;  // this frame's, swapped in
    int lastCupCount_ = 0;
    bool wasDropping_ = false;
};

}  // namespace rc
