/*
 * Converts colours between gamma-encoded sRGB and Oklab, and blends them by lightness, chroma and
 * hue. Both directions pass through linear light and the l, m, s responses, with cube roots going
 * in and cubes coming out. Mix takes both ends to Lch, interpolates there, shrinks the chroma if
 * the result does not fit, and converts back. Nothing is stored between calls.
 */
#include "platform/core/OkLab.h"

#include <algorithm>
#include <cmath>

#include "platform/core/MathConstants.h"

namespace rc {
namespace {

float ToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float ToGamma(float c) {
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

glm::vec3 LinearFromLab(const glm::vec3& lab) {
    const float l = lab.x + 0.3963377774f * lab.y + 0.2158037573f * lab.z;
    const float m = lab.x - 0.1055613458f * lab.y - 0.0638541728f * lab.z;
    const float s = lab.x - 0.0894841775f * lab.y - 1.2914855480f * lab.z;
    const float l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
    return {4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3,
            -1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3,
            -0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3};
}

bool InGamut(const glm::vec3& linear) {
    // Rounding in the matrices can push white or a pure primary just past 0 or 1; without this
    // slack such colours would lose chroma needlessly.
    constexpr float kSlack = 1e-4f;
    for (int i = 0; i < 3; ++i)
        if (linear[i] < -kSlack || linear[i] > 1.0f + kSlack) return false;
    return true;
}

glm::vec3 FromLch(float L, float C, float h) {
    return {L, C * std::cos(h), C * std::sin(h)};
}

}  // namespace

glm::vec3 OkLab::FromSrgb(const glm::vec3& srgb) {
    const float r = ToLinear(srgb.r), g = ToLinear(srgb.g), b = ToLinear(srgb.b);
    const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

glm::vec3 OkLab::ToSrgb(const glm::vec3& lab) {
    const glm::vec3 lin = LinearFromLab(lab);
    glm::vec3 out;
    // The curve is mirrored for negative light: -0.5 gives about -0.735, where ToGamma alone would
    // stay on its straight part and give -6.46.
    for (int i = 0; i < 3; ++i) out[i] = lin[i] < 0.0f ? -ToGamma(-lin[i]) : ToGamma(lin[i]);
    return out;
}

glm::vec3 OkLab::Lch(const glm::vec3& srgb) {
    const glm::vec3 lab = FromSrgb(srgb);
    return {lab.x, std::hypot(lab.y, lab.z), std::atan2(lab.z, lab.y)};
}

glm::vec4 OkLab::Mix(const glm::vec4& from, const glm::vec4& to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const glm::vec3 a = Lch(glm::vec3(from)), b = Lch(glm::vec3(to));
    // A grey has no hue of its own: it takes the other end's, so the blend only fades its chroma.
    constexpr float kGrey = 1e-4f;
    const float ha = a.y < kGrey ? b.z : a.z;
    // Using ha here makes dh zero when either end is grey, or both.
    const float hb = b.y < kGrey ? ha : b.z;
    float dh = hb - ha;
    // Hues lie within -pi..pi, so one turn is enough: from 3.0 to -3.0, dh = -6.0 becomes about
    // 0.283, the short way across pi.
    if (dh > kPi) dh -= 2.0f * kPi;
    if (dh < -kPi) dh += 2.0f * kPi;
    const float L = a.x + (b.x - a.x) * t;
    const float h = ha + dh * t;
    float C = a.y + (b.y - a.y) * t;
    if (!InGamut(LinearFromLab(FromLch(L, C, h)))) {
        // Keep lightness and hue; find the largest chroma the screen shows.
        float lo = 0.0f, hi = C;
        // Each pass halves the interval, so 16 leave C / 65536. Taking lo keeps the last chroma
        // that passed, or 0 if none did.
        for (int i = 0; i < 16; ++i) {
            const float mid = 0.5f * (lo + hi);
            if (InGamut(LinearFromLab(FromLch(L, mid, h))))
                lo = mid;
            else
                hi = mid;
        }
        C = lo;
    }
    glm::vec3 rgb = glm::clamp(ToSrgb(FromLch(L, C, h)), 0.0f, 1.0f);
    // The ends come back as given, without the round trip's rounding.
    if (t <= 0.0f) rgb = glm::vec3(from);
    if (t >= 1.0f) rgb = glm::vec3(to);
    return {rgb, from.a + (to.a - from.a) * t};
}

}  // namespace rc
