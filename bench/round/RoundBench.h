#pragma once

namespace rc::bench {

/// Figures of the round benchmarks, filled in by the reporter and printed by main.
struct RoundFigures {
    double steeringUs = 0.0;                ///< one frame's steering pass, microseconds
    double rebuild100Us = 0.0;              ///< a rod rebuild at the 100th sample, microseconds
    double gameSecondsPerWallSecond = 0.0;  ///< a whole round of level 1, headless
};

/// The figures of this run.
RoundFigures& Figures();

}  // namespace rc::bench
