/*
 * Evaluates polynomial easing curves of the second to fifth degree. Each out curve is its in curve
 * turned half a circle about (0.5, 0.5), and each in-out curve joins half-size copies of the two.
 */
#include "game/util/UtilsEasing.h"

namespace rc {

float UtilsEasing::EaseInQuad(float t) {
    return t * t;
}

float UtilsEasing::EaseOutQuad(float t) {
    // Equals 1 - (1 - t)^2, so 0.5 gives 0.75.
    return (2.0f - t) * t;
}

float UtilsEasing::EaseInOutQuad(float t) {
    // The halves meet without a jump: at 0.5 the second gives 3 * 0.5 - 1 = 0.5.
    return t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
}

float UtilsEasing::EaseInCubic(float t) {
    return t * t * t;
}

float UtilsEasing::EaseOutCubic(float t) {
    const float u = t - 1.0f;
    return u * u * u + 1.0f;
}

float UtilsEasing::EaseInOutCubic(float t) {
    if (t < 0.5f) return 4.0f * t * t * t;
    const float v = 2.0f * t - 2.0f;
    // Equals 4 * (t - 1)^3 + 1; at 0.75 that is -0.25 * 0.25 + 1 = 0.9375.
    return (t - 1.0f) * v * v + 1.0f;
}

float UtilsEasing::EaseInQuart(float t) {
    return t * t * t * t;
}

float UtilsEasing::EaseOutQuart(float t) {
    const float u = t - 1.0f;
    // An even power loses the sign of u, so it is subtracted; the odd powers keep it and are
    // added.
    return 1.0f - u * u * u * u;
}

float UtilsEasing::EaseInOutQuart(float t) {
    if (t < 0.5f) return 8.0f * t * t * t * t;
    const float u = t - 1.0f;
    return 1.0f - 8.0f * u * u * u * u;
}

float UtilsEasing::EaseInQuint(float t) {
    return t * t * t * t * t;
}

float UtilsEasing::EaseOutQuint(float t) {
    const float u = t - 1.0f;
    return u * u * u * u * u + 1.0f;
}

float UtilsEasing::EaseInOutQuint(float t) {
    if (t < 0.5f) return 16.0f * t * t * t * t * t;
    const float u = t - 1.0f;
    // The factor 16 makes the halves meet: at 0.5, u^5 is -1/32, which gives 0.5.
    return 16.0f * u * u * u * u * u + 1.0f;
}

}  // namespace rc
