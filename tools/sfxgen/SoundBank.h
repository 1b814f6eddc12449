#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace rc {

/// The game's synthesised sounds: each is a mono float signal in [-1, 1] at 44.1 kHz, made
/// deterministically so every build writes the same files.
class SoundBank {
public:
    static constexpr int kSampleRate = 44100;

    /// One sound to write: file name without extension, samples, and whether it loops.
    struct Sound {
        std::string name;
        std::vector<float> samples;
        bool loop = false;
    };

    /// A coin picked up: a bright two-note chime.
    static std::vector<float> CoinCollect();
    /// A coin spent: a soft downward bloop.
    static std::vector<float> CoinConsume();
    /// Ball into cup: a water-drop plip under a soft two-note blip.
    static std::vector<float> Collect();
    /// Confetti pop: a pitched pop with a crack and a few sparkles.
    static std::vector<float> ConfettiPop();
    /// A soft, low noise burst.
    static std::vector<float> Explode();
    /// A tiny tick when a ball appears.
    static std::vector<float> Spawn();
    /// A UI button click.
    static std::vector<float> Click();
    /// A short soft tick for each drawn point.
    static std::vector<float> Draw();
    /// A 32-second seamless loop of gentle chords with a slow tune over its second half.
    static std::vector<float> Music();

    /// Every sound of the game, in a fixed order.
    static std::vector<Sound> All();
    /// Convert to 16-bit samples, rounding and clamping.
    static std::vector<int16_t> ToPcm16(const std::vector<float>& samples);
    /// Write every sound as `<outDir>/<name>.wav`; stops at the first failure and says why.
    static Status WriteAll(const std::filesystem::path& outDir);
};

}  // namespace rc
