#pragma once

namespace rc {

/// Easing curves of a progress t: each gives 0 at t = 0 and 1 at t = 1. t is not clamped, so a
/// value outside [0, 1] runs on along the curve's formula. The in-out curves switch from their
/// first half to their second at t = 0.5.
class UtilsEasing {
public:
    static float EaseInQuad(float t);
    static float EaseOutQuad(float t);
    static float EaseInOutQuad(float t);
    static float EaseInCubic(float t);
    static float EaseOutCubic(float t);
    static float EaseInOutCubic(float t);
    static float EaseInQuart(float t);
    static float EaseOutQuart(float t);
    static float EaseInOutQuart(float t);
    static float EaseInQuint(float t);
    static float EaseOutQuint(float t);
    static float EaseInOutQuint(float t);
};

}  // namespace rc
