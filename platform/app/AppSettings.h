#pragma once

namespace rc {

/// Application settings the game sets and the application applies: the frame rate the loop keeps
/// to when the display does not pace it, and whether the screen may sleep. The engine owns them;
/// components reach them through their scene (Require<AppSettings>()).
struct AppSettings {
    static constexpr int kNeverSleep = -1;          ///< sleepTimeout: keep the screen on
    static constexpr int kSystemSleepSetting = -2;  ///< sleepTimeout: as the system's setting says

    int targetFrameRate = -1;  ///< frames a second; 0 or less: the application's default
    int sleepTimeout = kSystemSleepSetting;
};

}  // namespace rc
