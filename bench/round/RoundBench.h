#pragma once

namespace rc::bench {

/// Figures of the round benchmarks, filled in by the reporter and printed by main.
struct RoundFigures {
    double steeringUs = 0.0;  ///< one frame's steering pass, microseconds
};

/// The figures of this run.
RoundFigures& Figures();

}  // namespace rc::bench
