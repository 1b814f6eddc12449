#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "tools/leveltool/LevelTrial.h"

namespace rc::leveltool {

struct VerifyOptions {
    std::string dataDir;
    std::vector<std::string> levels;  ///< indices or names; empty: every level in the list
    bool fullSweep = false;           ///< the full sweep of straight strokes instead of the aimed one
    int jobs = 0;                     ///< processes at once; 0: one per core
    int teachingLevels = 3;           ///< the first levels may be won by a straight spawner-to-cup stroke
};

/// What verify found for one level.
struct LevelVerdict {
    LevelLayout layout;
    int index = 0;
    int solutionTrials = 0;
    int solutionWins = 0;
    int worstMargin = 0;    ///< over every solution trial
    int nominalMargin = 0;  ///< the worst over the seeds at the stroke as drawn
    bool tapWon = false;
    bool directWon = false;   ///< a straight stroke from the spawner to the cup
    bool goAloneWon = false;  ///< a rope level's Go pressed with no rope drawn
    int straightTrials = 0;
    int straightWins = 0;
    std::vector<std::string> failures;
    /// Over the sweep, the sum of each round's cup count as a share of the target (a win
    /// counts 1; a lost round counts what it held when it was decided).
    double straightCupped = 0.0;
    /// Share of the sweep's straight strokes that win.
    double WinShare() const { return straightTrials ? double(straightWins) / straightTrials : 0.0; }
    /// Mean share of the target the sweep's strokes put in the cup.
    double CuppedShare() const { return straightTrials ? straightCupped / straightTrials : 0.0; }
    /// The difficulty estimate, 0 to 1: 1 less the mean share of the target the sweep's strokes
    /// reach. It tells hard levels apart where hardly any straight stroke wins.
    double Difficulty() const { return 1.0 - CuppedShare(); }
};

/// Seeds and stroke offsets the solution is played with.
std::vector<uint64_t> VerifySeeds();
std::vector<glm::vec3> VerifyOffsets();
/// Straight strokes from near the spawner: by default 84 aimed at the region around and above the
/// cup, where a player aims; the full sweep is 780 across the whole playfield.
std::vector<std::vector<glm::vec3>> StraightStrokes(const LevelLayout& layout, bool full);
/// The strokes of each trial of the difficulty sweep. A rod level plays the straight strokes
/// above, one per trial; a rope level, drawn from peg to peg, plays its solution's lines drawn
/// straight between their ends, all moved together over a grid of offsets (25, full 81).
std::vector<std::vector<std::vector<glm::vec3>>> SweepTrials(const LevelLayout& layout, bool full);
/// A straight stroke of points 0.1 apart.
std::vector<glm::vec3> StraightStroke(glm::vec3 from, glm::vec3 to);

/// Resolve level arguments (an index into the list or a level name) to indices; unknown ones
/// are reported in `error`.
std::vector<int> ResolveLevels(const std::string& dataDir, const std::vector<std::string>& args,
                               std::string& error);

/// Play every check on the levels and judge them.
std::vector<LevelVerdict> VerifyLevels(const VerifyOptions& options, std::string& error);
/// Only the straight-stroke sweep: the difficulty estimate of each level.
std::vector<LevelVerdict> MeasureDifficulty(const std::string& dataDir, const std::vector<int>& levels,
                                            bool full, int jobs, std::string& error);
/// Play each candidate solution (one or more strokes) on the level with each seed; results are
/// per candidate, then per seed.
std::vector<std::vector<TrialResult>> PlayCandidates(
    const std::string& dataDir, int level, const std::vector<std::vector<std::vector<glm::vec3>>>& candidates,
    const std::vector<uint64_t>& seeds, int jobs);
/// One line per level and a summary; returns the exit status (0 all passed, 1 a check failed).
int PrintVerdicts(const std::vector<LevelVerdict>& verdicts, std::FILE* out);

}  // namespace rc::leveltool
