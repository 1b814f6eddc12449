#pragma once
#include <cstdint>

namespace rc {

/// The engine clocks of one scene. Game time runs at timeScale; physics steps are fixed.
struct Time {
    double time = 0.0;               ///< game time since start (scaled)
    double unscaledTime = 0.0;       ///< wall-clock time since start, as fed to the frames
    float deltaTime = 0.0f;          ///< this frame's scaled delta (the fixed step inside FixedUpdate)
    float unscaledDeltaTime = 0.0f;  ///< this frame's delta before scaling, clamped
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;  ///< game time per physics step
    float maximumDeltaTime = 1.0f / 3.0f;
    double fixedTime = 0.0;  ///< game time at the last physics step
    uint64_t frameCount = 0;
    uint64_t physicsStepCount = 0;
    bool inFixedStep = false;
};

}  // namespace rc
