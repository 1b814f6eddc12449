/*
 * Computes signed distances for simple 2D shapes and turns them into images. A caller combines the
 * distance functions inside a Shape, and the two rasterisers evaluate it once at the centre of
 * each pixel and map the distance to alpha. The functions hold no state, so the shape alone
 * decides the picture.
 */
#include "platform/render/Sdf2D.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace rc {

float Sdf2D::Circle(glm::vec2 p, glm::vec2 c, float r) {
    return glm::length(p - c) - r;
}

float Sdf2D::Box(glm::vec2 p, glm::vec2 c, glm::vec2 h, float r) {
    const glm::vec2 q = glm::abs(p - c) - h + r;
    // The first term measures outside the box, the second inside it. With h = (0.5, 0.3) and r =
    // 0.1, the centre gives q = (-0.4, -0.2) and a result of -0.2 - 0.1 = -0.3, the distance to
    // the nearer side.
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float Sdf2D::Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) {
    const glm::vec2 pa = p - a, ba = b - a;
    const float d = glm::dot(ba, ba);
    // When a equals b, t stays 0 and the capsule becomes a disc.
    const float t = d > 0.0f ? std::clamp(glm::dot(pa, ba) / d, 0.0f, 1.0f) : 0.0f;
    return glm::length(pa - ba * t) - r;
}

float Sdf2D::Arc(glm::vec2 p, glm::vec2 c, float radius, float thickness, float a0, float a1) {
    const glm::vec2 d = p - c;
    const float twoPi = glm::two_pi<float>();
    float a = std::atan2(d.y, d.x) - a0;
    // Wraps the angle into one turn from a0, so arcs may cross the seam of atan2. For an arc from
    // 135 to 270 degrees, a point at -135 gives -270, which wraps to 90 and lies within the span
    // of 135. This needs a1 to be at least a0.
    a -= twoPi * std::floor(a / twoPi);
    const float span = a1 - a0;
    if (a <= span) return std::abs(glm::length(d) - radius) - thickness * 0.5f;
    const glm::vec2 e0 = c + radius * glm::vec2(std::cos(a0), std::sin(a0));
    const glm::vec2 e1 = c + radius * glm::vec2(std::cos(a1), std::sin(a1));
    return std::min(glm::length(p - e0), glm::length(p - e1)) - thickness * 0.5f;
}

float Sdf2D::Polygon(glm::vec2 p, std::span<const glm::vec2> v) {
    const size_t n = v.size();
    // Too few corners enclose nothing, so each point counts as far outside.
    if (n < 3) return 1e9f;
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const glm::vec2 e = v[j] - v[i];
        const glm::vec2 w = p - v[i];
        // Offset from the nearest point of this edge. Neighbouring corners must differ, because
        // the edge length squared is the divisor.
        const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // The sign flips for each edge that a horizontal ray from p crosses, so an odd count means
        // inside and the winding direction does not matter.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float Sdf2D::Ellipse(glm::vec2 p, glm::vec2 c, glm::vec2 r) {
    const glm::vec2 q = (p - c) / r;
    // Measures in a space where the ellipse is a unit circle, then scales by the smaller radius,
    // so the size of the result does not exceed the true distance.
    return (glm::length(q) - 1.0f) * std::min(r.x, r.y);
}

float Sdf2D::Star5(glm::vec2 p, float r, float k) {
    // Fold the plane into one tenth of the star and measure against its edge.
    const float sector = glm::two_pi<float>() / 5.0f;
    float a = std::atan2(p.x, p.y);  // 0 points up
    // Brings the angle to within 36 degrees of the nearest tip: 100 becomes (100 + 36) mod 72 - 36
    // = 28. The absolute sine below then mirrors the left half, leaving a single edge to test.
    a = std::fmod(std::abs(a) + sector * 0.5f, sector) - sector * 0.5f;
    const glm::vec2 q = glm::length(p) * glm::vec2(std::abs(std::sin(a)), std::cos(a));
    const glm::vec2 tip(0.0f, r);
    const glm::vec2 valley = r * k * glm::vec2(std::sin(sector * 0.5f), std::cos(sector * 0.5f));
    const glm::vec2 e = valley - tip;
    const glm::vec2 w = q - tip;
    const float t = std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    const float dist = glm::length(w - e * t);
    const float side = e.x * w.y - e.y * w.x;  // > 0 outside
    return side > 0.0f ? dist : -dist;
}

glm::vec2 Sdf2D::Rotate(glm::vec2 p, float angle, glm::vec2 c) {
    const float s = std::sin(angle), co = std::cos(angle);
    const glm::vec2 d = p - c;
    return c + glm::vec2(co * d.x - s * d.y, s * d.x + co * d.y);
}

float Sdf2D::SmoothUnion(float a, float b, float k) {
    // Distances at least k apart give the plain minimum. Equal ones sink by k / 4: two values of
    // 0.1 with k = 0.2 give 0.05. k must not be zero.
    const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1.0f - h);
}

Image Sdf2D::Rasterize(int size, const Shape& shape, float outlineWidth, glm::u8vec4 outlineColor) {
    Image img(size, size);
    const float px = 2.0f / float(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Samples the pixel centre and flips y, since row 0 is the top of the image.
            const glm::vec2 p((float(x) + 0.5f) * px - 1.0f, 1.0f - (float(y) + 0.5f) * px);
            const float d = shape(p);
            // Coverage ramps over one pixel: 0.5 on the edge, 1 from half a pixel inside, 0 from
            // half a pixel outside.
            const float inner = std::clamp(0.5f - d / px, 0.0f, 1.0f);
            if (outlineWidth <= 0.0f) {
                img.Set(x, y, {255, 255, 255, uint8_t(std::lround(inner * 255.0f))});
                continue;
            }
            const float outer = std::clamp(0.5f - (d - outlineWidth) / px, 0.0f, 1.0f);
            // Blends by inner coverage, so white fades straight into the outline colour without a
            // transparent seam.
            const glm::vec3 rgb = glm::mix(glm::vec3(outlineColor), glm::vec3(255.0f), inner);
            const float alpha = std::max(outer * outlineColor.a / 255.0f, inner);
            img.Set(x, y,
                    {uint8_t(rgb.r), uint8_t(rgb.g), uint8_t(rgb.b), uint8_t(std::lround(alpha * 255.0f))});
        }
    }
    return img;
}

Image Sdf2D::RasterizeSoft(int size, const Shape& shape, float inner, float outer) {
    Image img(size, size);
    const float px = 2.0f / float(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const glm::vec2 p((float(x) + 0.5f) * px - 1.0f, 1.0f - (float(y) + 0.5f) * px);
            const float t = std::clamp((shape(p) + inner) / (inner + outer), 0.0f, 1.0f);
            // A smoothstep eases both ends of the fade. With inner equal to outer, the shape's
            // edge gets alpha 0.5. The sum of inner and outer must be above zero.
            const float a = 1.0f - t * t * (3.0f - 2.0f * t);
            img.Set(x, y, {255, 255, 255, uint8_t(std::lround(a * 255.0f))});
        }
    }
    return img;
}

}  // namespace rc
