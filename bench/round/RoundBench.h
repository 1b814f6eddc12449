#pragma once
#include <map>
#include <string>
#include <vector>

namespace rc::bench {

/// Figures of one level's whole-round benchmarks.
struct LevelFigures {
    double gameSecondsPerWallSecond = 0.0;   ///< one-off rounds, no disk I/O
    double gameSecondsPerCpuSecond = 0.0;    ///< the same rounds over the frame thread's CPU time
    double winFrameRatio = 0.0;              ///< the winning frame over the median frame, saving
    double winFrameRatioSameThread = 0.0;    ///< the same with writes made on the frame's thread
    double winFrameRatioUnsaved = 0.0;       ///< the same in a one-off run that saves nothing
    double afterWinFrameRatio = 0.0;         ///< the slowest frame of the 0.25 s after the win, saving
    double afterWinFrameRatioUnsaved = 0.0;  ///< the same in a one-off run that saves nothing
};

/// Figures of the round benchmarks, filled in by the reporter and the benchmarks, printed by main.
struct RoundFigures {
    double steeringUs = 0.0;    ///< one frame's steering pass, microseconds
    double rebuild100Us = 0.0;  ///< a rod rebuild at the 100th sample, microseconds
    std::map<int, LevelFigures> levels;
    LevelFigures& Level(int index) { return levels[index]; }
};

/// The figures of this run.
RoundFigures& Figures();

/// Ids of the levels of the main scene's level list, in play order.
std::vector<std::string> ShippedLevels();
/// Register the whole-round benchmarks of levels 0 to levels - 1.
void RegisterWholeRounds(int levels);

}  // namespace rc::bench
