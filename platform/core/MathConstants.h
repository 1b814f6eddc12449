#pragma once

namespace rc {

inline constexpr float kPi = 3.14159265358979f;
/// Multiply degrees by this to get radians.
inline constexpr float kDegToRad = kPi / 180.0f;

}  // namespace rc
