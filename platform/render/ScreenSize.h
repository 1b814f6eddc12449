#pragma once

namespace rc {

/// The portrait phone screen the game is laid out for, in pixels: the default window and the
/// screen of a headless run.
inline constexpr int kDefaultScreenWidth = 540;
inline constexpr int kDefaultScreenHeight = 960;

}  // namespace rc
