#pragma once
#include <deque>
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace rc {

class GameRunner;

/// Watches the rounds of a run from outside the game's components and reports per round:
/// level, result, ball counts (spawned, collected, killed, fallen), the cup's label, whether
/// the rod was kept and its rest length, and the game time from the drop to the win. The latest
/// rounds are kept; the count covers them all.
class RoundObserver {
public:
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
    };

    /// Hook the observer into a runner (frame hook and report writer).
    void Attach(GameRunner& runner);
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
    int roundsPlayed_ = 0;
    uint32_t containerIndex_ = 0;
    uint32_t containerGeneration_ = 0;
    std::unordered_map<uint64_t, glm::vec3> balls_;  // handle -> last position
    int lastCupCount_ = 0;
    bool wasDropping_ = false;
};

}  // namespace rc
