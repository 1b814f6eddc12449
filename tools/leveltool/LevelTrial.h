#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace rc::leveltool {

/// What one trial round plays: the level, the seed, and what the finger does.
struct TrialSpec {
    enum class Play { Solution, Strokes };
    std::string dataDir;
    int level = 0;
    uint64_t seed = 1;
    Play play = Play::Strokes;
    glm::vec3 offset{0.0f};  ///< added to every solution point
    /// For Play::Strokes, drawn one after another (a one-point stroke is a tap); a rope level's
    /// Go is pressed after them.
    std::vector<std::vector<glm::vec3>> strokes;
    double limitSeconds = 90.0;  ///< unscaled seconds before the trial gives up
    /// End the trial as lost once no ball left could bring the cup to its target, instead of
    /// waiting for the game to give up.
    bool stopWhenLost = true;
    /// Offscreen screenshot of the first frame instead of a round (empty: none).
    std::string thumbnail;
};

/// How the round ended.
struct TrialResult {
    bool won = false;
    bool failed = false;        ///< the game declared the round lost, or the trial found it lost
    bool decidedEarly = false;  ///< lost for sure before the game said so (see stopWhenLost)
    double gameSeconds = 0.0;   ///< game time when the trial ended
    int collected = 0;
    int target = 0;
    std::string error;  ///< set when the trial could not run
    int Margin() const { return collected - target; }
};

/// The level's layout as a trial needs it.
struct LevelLayout {
    std::string name;
    int target = 0;
    glm::vec3 spawner{0.0f};
    glm::vec3 cup{0.0f};
    std::vector<std::vector<glm::vec3>> solution;
    bool ropes = false;  ///< strokes become ropes and Go starts the drop
};

/// Bake the process-wide font and icon atlases now: trial processes forked after this share
/// them instead of each baking its own, which is most of a short trial's cost.
void WarmSharedAtlases();

/// Play one round headless (no saved state is read or written) and say how it ended.
TrialResult PlayTrial(const TrialSpec& spec);
/// Load a level and read its layout without playing; `error` of the result says what failed.
LevelLayout ReadLayout(const std::string& dataDir, int level, std::string& error);
/// The number of levels in the main scene's list (0 with `error` set on failure).
int LevelCount(const std::string& dataDir, std::string& error);

/// Text form of a result (one line), and back: how a result crosses a process boundary.
std::string Encode(const TrialResult& r);
TrialResult DecodeResult(const std::string& text);
std::string Encode(const LevelLayout& l);
LevelLayout DecodeLayout(const std::string& text);

}  // namespace rc::leveltool
