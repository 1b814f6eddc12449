/*
 * Gathers fixed values shared across the game: switches, coin animation settings, message names
 * and preference keys. All are constants, so changing one means rebuilding the code that uses it.
 */
#pragma once
#include <glm/glm.hpp>

namespace rc {

/// The game's tuning values and preference-store keys, read-only.
struct Constants {
    static constexpr bool EnableBallsToFollowRope = true;
    static constexpr float CameraMinFrustrumWidth = 4.2f;
    static constexpr int InitialCoinCount = 0;
    static constexpr float LCCoinExpandingDurationFactor = 0.2f;
    static constexpr float LCCoinExpandedDuration = 0.2f;
    // Being inline lets this vector be defined in the header while all units share one object.
    static inline const glm::vec2 LCCoinCollectDurationRange{0.2f, 1.0f};
    static inline const glm::vec2 LCCoinExpandDistanceRange{100.0f, 200.0f};
    static constexpr float LCCoinAnimCoolOffTime = 0.15f;
    static constexpr float HUDAproxYPos = 2.0f;
    static constexpr const char* MsgGotoInGame = "Goto InGame";
    static constexpr const char* MsgGotoLevelComplete = "Goto LevelComplete";
    static constexpr const char* MsgPrepareForNext = "Prepare for Next";
    static constexpr const char* MsgGotoLevelFailed = "Goto LevelFailed";
    // Renaming a key orphans the value already saved under it, so the count would start afresh.
    static constexpr const char* PPLaunchCount = "pp_launch_count";
    // Holds the zero-based index of the level to start with: completing index 2 stores 3.
    static constexpr const char* PPLevelClearedKey = "pp_levels_cleared";
    static constexpr const char* PPCoinsEarned = "pp_coins_earned";
    static constexpr bool EnableTakingScreenshots = true;
    static constexpr bool EditorDeletePreferences = true;
    static constexpr bool EnableTakingVideos = false;
};

}  // namespace rc
