#pragma once
#include <cstdint>

namespace rc {

/// Seedable pseudo-random numbers (xoshiro128**), so a seeded round replays exactly.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    /// Restart the sequence from a seed.
    void Seed(uint64_t seed);
    /// Next raw 32-bit value.
    uint32_t NextU32();
    /// Uniform float in [0, 1], both ends included.
    float Value();
    /// Uniform float in [min, max], both ends included.
    float Range(float min, float max);
    /// Uniform integer in [min, max): the top is excluded; returns min when max <= min.
    int Range(int min, int max);

private:
    uint32_t s_[4];
};

/// A second stream for looks alone (particle seeds, shake directions, palette picks), so that
/// effects never shift the numbers that decide play, whatever the frame rate.
class EffectsRandom : public Random {
public:
    using Random::Random;
};

}  // namespace rc
