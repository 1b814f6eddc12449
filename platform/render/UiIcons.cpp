/*
 * Draws the UI sprites from signed-distance functions over icon space, [-1, 1] with y up, where
 * negative means inside. Shapes are joined with min or a smooth union, and cut with the max of one
 * shape and another's negated distance. Generate picks the function for an id and rasterizes it,
 * and AddTo does so for each entry of Ids, adding nine-slice borders where needed. A new icon
 * therefore needs an entry in Ids as well as a branch in Generate.
 */
#include "platform/render/UiIcons.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/MathConstants.h"
#include "platform/render/Sdf2D.h"

namespace rc {
namespace {

using S = Sdf2D;
using glm::vec2;

constexpr vec2 kPointerTip = UiIcons::kPointerTip;
constexpr float kPointerLean = 15.0f * kDegToRad;

// Cut a gap along a diagonal and draw a thin slash in it: the "off" look of a toggle icon.
float Slashed(float shape, vec2 p) {
    // A bare line of zero radius, used twice: widened to 0.17 it is cut out of the shape, and
    // widened to 0.075 it is drawn back. That leaves 0.095 of clear space on either side of the
    // slash.
    const float line = S::Segment(p, {-0.78f, 0.78f}, {0.78f, -0.78f}, 0.0f);
    return std::min(std::max(shape, -(line - 0.17f)), line - 0.075f);
}

float Retry(vec2 p) {
    const float radius = 0.55f, thick = 0.2f;
    // The arc leaves an 80 degree gap on the right, from 330 degrees round to 50, which the arrow
    // head points into.
    const float a0 = 50.0f * kDegToRad, a1 = 330.0f * kDegToRad;
    const float arc = S::Arc(p, {0, 0}, radius, thick, a0, a1);
    // Arrow head at the start of the arc, pointing clockwise into the gap.
    const vec2 e = radius * vec2(std::cos(a0), std::sin(a0));
    const vec2 radial = glm::normalize(e), tangent(radial.y, -radial.x);
    const vec2 head[] = {e + radial * 0.3f - tangent * 0.06f, e + tangent * 0.32f,
                         e - radial * 0.3f - tangent * 0.06f};
    return std::min(arc, S::Polygon(p, head) - 0.03f);
}

float Gear(vec2 p) {
    const float sector = glm::two_pi<float>() / 8.0f;
    float a = std::atan2(p.y, p.x);
    // Folds the angle into one 45 degree sector centred on zero, so a single tooth box yields
    // eight teeth. A point at 50 degrees becomes (50 + 360 + 22.5) mod 45 - 22.5 = 5. Adding the
    // full turn keeps the fmod argument positive, since atan2 can return down to -180 degrees.
    a = std::fmod(a + glm::two_pi<float>() + sector * 0.5f, sector) - sector * 0.5f;
    const vec2 q = glm::length(p) * vec2(std::cos(a), std::sin(a));
    const float tooth = S::Box(q, {0.74f, 0}, {0.17f, 0.14f}, 0.05f);
    const float body = S::Circle(p, {0, 0}, 0.62f);
    // The hub hole is cut last, so blending in the teeth cannot soften its edge.
    return std::max(S::SmoothUnion(body, tooth, 0.05f), -S::Circle(p, {0, 0}, 0.25f));
}

float Bulb(vec2 p) {
    const float glass =
        S::SmoothUnion(S::Circle(p, {0, 0.26f}, 0.52f), S::Box(p, {0, -0.3f}, {0.25f, 0.2f}, 0.06f), 0.18f);
    const float shine = S::Arc(p, {0, 0.26f}, 0.33f, 0.09f, 105.0f * kDegToRad, 165.0f * kDegToRad);
    const float base = std::min(S::Segment(p, {-0.2f, -0.64f}, {0.2f, -0.64f}, 0.07f),
                                S::Segment(p, {-0.12f, -0.82f}, {0.12f, -0.82f}, 0.07f));
    // The shine is cut from the glass alone; the two strokes of the base are joined afterwards and
    // stay whole.
    return std::min(std::max(glass, -shine), base);
}

float Music(vec2 p) {
    const float tilt = -22.0f * kDegToRad;
    const vec2 h1(-0.36f, -0.52f), h2(0.5f, -0.36f);
    // Turning the sample point by the opposite angle about the head's centre is what tilts the
    // ellipse itself.
    const float head1 = S::Ellipse(S::Rotate(p, -tilt, h1), h1, {0.25f, 0.18f});
    const float head2 = S::Ellipse(S::Rotate(p, -tilt, h2), h2, {0.25f, 0.18f});
    const float stem1 = S::Box(p, {h1.x + 0.19f, 0.06f}, {0.055f, 0.58f});
    const float stem2 = S::Box(p, {h2.x + 0.19f, 0.22f}, {0.055f, 0.58f});
    // The beam spans the outer edges of the stems: 0.19 - 0.055 = 0.135 on the left and 0.19 +
    // 0.055 = 0.245 on the right. It rises by 0.16, the same as the second note's head and stem,
    // so moving one note means adjusting these together.
    const vec2 beam[] = {
        {h1.x + 0.135f, 0.5f}, {h2.x + 0.245f, 0.66f}, {h2.x + 0.245f, 0.86f}, {h1.x + 0.135f, 0.7f}};
    return std::min({head1, head2, stem1, stem2, S::Polygon(p, beam)});
}

float Speaker(vec2 p, bool waves) {
    const vec2 cone[] = {{-0.62f, -0.22f}, {-0.3f, -0.22f}, {0.02f, -0.56f},
                         {0.02f, 0.56f},   {-0.3f, 0.22f},  {-0.62f, 0.22f}};
    float d = S::Polygon(p, cone) - 0.04f;
    if (waves) {
        d = std::min(d, S::Arc(p, {0.02f, 0}, 0.34f, 0.11f, -48.0f * kDegToRad, 48.0f * kDegToRad));
        d = std::min(d, S::Arc(p, {0.02f, 0}, 0.62f, 0.11f, -50.0f * kDegToRad, 50.0f * kDegToRad));
    }
    return d;
}

float Vibrate(vec2 p) {
    // Taking the absolute distance and subtracting 0.055 turns the filled box into a frame 0.11
    // wide, centred on the box's edge.
    const float phone = std::abs(S::Box(p, {0, 0}, {0.28f, 0.52f}, 0.1f)) - 0.055f;
    const float button = S::Circle(p, {0, -0.38f}, 0.05f);
    float marks = 1e9f;
    for (float side : {-1.0f, 1.0f}) {
        marks = std::min(marks, S::Segment(p, {side * 0.5f, -0.26f}, {side * 0.5f, 0.26f}, 0.055f));
        marks = std::min(marks, S::Segment(p, {side * 0.7f, -0.14f}, {side * 0.7f, 0.14f}, 0.055f));
    }
    return std::min({phone, button, marks});
}

float Close(vec2 p) {
    return std::min(S::Segment(p, {-0.5f, -0.5f}, {0.5f, 0.5f}, 0.13f),
                    S::Segment(p, {-0.5f, 0.5f}, {0.5f, -0.5f}, 0.13f));
}

float Next(vec2 p) {
    const float shaft = S::Segment(p, {-0.62f, 0}, {0.42f, 0}, 0.13f);
    const float upper = S::Segment(p, {0.56f, 0}, {0.12f, 0.44f}, 0.13f);
    const float lower = S::Segment(p, {0.56f, 0}, {0.12f, -0.44f}, 0.13f);
    return std::min({shaft, upper, lower});
}

float Check(vec2 p) {
    return std::min(S::Segment(p, {-0.58f, 0.02f}, {-0.18f, -0.4f}, 0.14f),
                    S::Segment(p, {-0.18f, -0.4f}, {0.6f, 0.45f}, 0.14f));
}

float Hand(vec2 p) {
    const float finger = S::Segment(p, {-0.1f, -0.1f}, {-0.1f, 0.7f}, 0.14f);
    const float palm = S::Box(p, {0.06f, -0.42f}, {0.33f, 0.3f}, 0.2f);
    const float k1 = S::Segment(p, {0.14f, -0.2f}, {0.14f, 0.08f}, 0.12f);
    const float k2 = S::Segment(p, {0.34f, -0.24f}, {0.34f, 0.0f}, 0.11f);
    const float thumb = S::Segment(p, {-0.2f, -0.42f}, {-0.5f, -0.12f}, 0.12f);
    float d = S::SmoothUnion(palm, finger, 0.05f);
    d = S::SmoothUnion(d, k1, 0.04f);
    d = S::SmoothUnion(d, k2, 0.04f);
    return S::SmoothUnion(d, thumb, 0.06f);
}

// The hint's pointing hand: index finger up and leaning left, the other fingers folded, thumb out,
// a cuff at the wrist. Thin grooves show as outline: the nail, the gaps between the folded
// fingers and the cuff's seam. The fingertip is at kPointerTip.
float Pointer(vec2 q) {
    // Rotating about the fingertip leaves that point in place, so the lean can change without
    // moving kPointerTip. The finger's axis ends 0.15 below the tip and its round cap adds 0.15,
    // which brings it exactly there.
    const vec2 p = S::Rotate(q, -kPointerLean, kPointerTip);
    const float x = kPointerTip.x;
    const float finger = S::Segment(p, {x, -0.05f}, {x, kPointerTip.y - 0.15f}, 0.15f);
    const float palm = S::Box(p, {0.1f, -0.3f}, {0.3f, 0.26f}, 0.2f);
    float folded = 1e9f;
    // The folded fingers get shorter to the right: their axes end at -0.02, -0.065 and -0.105.
    for (float fx : {0.04f, 0.22f, 0.38f})
        folded = std::min(folded, S::Segment(p, {fx, -0.18f}, {fx, -0.02f - (fx - 0.04f) * 0.25f}, 0.1f));
    const float thumb = S::Segment(p, {-0.12f, -0.4f}, {-0.42f, -0.16f}, 0.13f);
    const float cuff = S::Box(p, {0.1f, -0.72f}, {0.3f, 0.12f}, 0.05f);
    float d = S::SmoothUnion(palm, finger, 0.06f);
    d = S::SmoothUnion(d, folded, 0.03f);
    d = S::SmoothUnion(d, thumb, 0.06f);
    // A plain min keeps the cuff apart. The palm ends at y = -0.56 and the cuff starts at -0.60,
    // and a smooth union could fill that narrow seam.
    d = std::min(d, cuff);
    float grooves = std::abs(S::Box(p, {x, kPointerTip.y - 0.13f}, {0.07f, 0.09f}, 0.06f)) - 0.012f;
    // These are the midpoints between neighbouring folded fingers, (0.04 + 0.22) / 2 and (0.22 +
    // 0.38) / 2, so they must follow if the fingers move.
    for (float gx : {0.13f, 0.3f})
        grooves = std::min(grooves, S::Segment(p, {gx, -0.12f}, {gx, -0.02f}, 0.012f));
    grooves = std::min(grooves, S::Segment(p, {-0.2f, -0.46f}, {-0.02f, -0.28f}, 0.012f));
    return std::max(d, -grooves);
}

}  // namespace

const std::vector<std::string_view>& UiIcons::Ids() {
    static const std::vector<std::string_view> ids = {
        "ui/white",   "ui/circle",      "ui/ring",    "ui/glow",        "ui/rounded", "ui/rounded_outline",
        "ui/shadow",  "ui/retry",       "ui/gear",    "ui/bulb",        "ui/music",   "ui/music_off",
        "ui/speaker", "ui/speaker_off", "ui/vibrate", "ui/vibrate_off", "ui/close",   "ui/next",
        "ui/check",   "ui/hand",        "ui/star",    "ui/confetti",    "ui/pointer"};
    return ids;
}

Image UiIcons::Generate(std::string_view id) {
    const int n = kIconSize;
    if (id == "ui/white") return Image(8, 8, {255, 255, 255, 255});
    if (id == "ui/circle") return S::Rasterize(n, [](vec2 p) { return S::Circle(p, {0, 0}, 0.96f); });
    if (id == "ui/ring")
        return S::Rasterize(n, [](vec2 p) { return std::abs(S::Circle(p, {0, 0}, 0.82f)) - 0.12f; });
    if (id == "ui/glow")
        return S::RasterizeSoft(
            64, [](vec2 p) { return glm::length(p) - 0.45f; }, 0.45f, 0.55f);
    // Nine-slice pieces: 64 px with a 22 px corner radius.
    if (id == "ui/rounded")
        return S::Rasterize(64, [](vec2 p) { return S::Box(p, {0, 0}, {0.97f, 0.97f}, 0.69f); });
    if (id == "ui/rounded_outline")
        return S::Rasterize(64, [](vec2 p) {
            // The band reaches from 0.87 to 0.97, and its outer corner radius is 0.64 + 0.05 =
            // 0.69. Both outer values match ui/rounded, so the outline fits over the filled piece.
            return std::abs(S::Box(p, {0, 0}, {0.92f, 0.92f}, 0.64f)) - 0.05f;
        });
    if (id == "ui/shadow")
        return S::RasterizeSoft(
            64,
            [](vec2 p) {
                return S::Box(p, {0, 0}, {0.55f, 0.55f}, 0.3f);
            },
            0.1f, 0.42f);
    if (id == "ui/retry") return S::Rasterize(n, Retry);
    if (id == "ui/gear") return S::Rasterize(n, Gear);
    if (id == "ui/bulb") return S::Rasterize(n, Bulb);
    if (id == "ui/music") return S::Rasterize(n, Music);
    if (id == "ui/music_off") return S::Rasterize(n, [](vec2 p) { return Slashed(Music(p), p); });
    if (id == "ui/speaker") return S::Rasterize(n, [](vec2 p) { return Speaker(p, true); });
    if (id == "ui/speaker_off") return S::Rasterize(n, [](vec2 p) { return Slashed(Speaker(p, true), p); });
    if (id == "ui/vibrate") return S::Rasterize(n, Vibrate);
    if (id == "ui/vibrate_off") return S::Rasterize(n, [](vec2 p) { return Slashed(Vibrate(p), p); });
    if (id == "ui/close") return S::Rasterize(n, Close);
    if (id == "ui/next") return S::Rasterize(n, Next);
    if (id == "ui/check") return S::Rasterize(n, Check);
    // Scaling the sample point by 1.08 shrinks the hand to about 93 percent, leaving room for its
    // outline. The pointer below is not scaled, because its fingertip would then leave
    // kPointerTip.
    if (id == "ui/hand")
        return S::Rasterize(
            n, [](vec2 p) { return Hand(p * 1.08f); }, 0.07f);
    if (id == "ui/pointer")
        return S::Rasterize(
            n, [](vec2 p) { return Pointer(p); }, 0.06f);
    if (id == "ui/star")
        return S::Rasterize(n, [](vec2 p) { return S::Star5(p + vec2(0, 0.05f), 0.86f, 0.5f) - 0.05f; });
    if (id == "ui/confetti")
        return S::Rasterize(32, [](vec2 p) { return S::Box(p, {0, 0}, {0.8f, 0.38f}, 0.15f); });
    return {};
}

void UiIcons::AddTo(SpriteAtlas& atlas) {
    for (std::string_view id : Ids()) {
        glm::vec4 border(0);
        // The border must cover the whole corner curve. The box edge lies 0.03 * 32 = 0.96 px
        // inside the image and the radius is 0.69 * 32 = 22.08 px, so the curve ends at 23.04 px,
        // just within 24.
        if (id == "ui/rounded" || id == "ui/rounded_outline") border = glm::vec4(24);
        if (id == "ui/shadow") border = glm::vec4(30);
        atlas.Add(std::string(id), Generate(id), border);
    }
}

}  // namespace rc
