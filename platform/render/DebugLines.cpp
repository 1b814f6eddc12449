/*
 * Collects line segments in two lists, one for the current frame and one for the latest physics
 * step that drew, and hands both to the renderer in Draw. Every shape is broken down into calls to
 * Line, which picks the list by whether a fixed step is running. The step list carries a tag that
 * is compared with the physics step count, so it goes out of view without being cleared once a
 * later step has passed.
 */
#include "platform/render/DebugLines.h"

#include <array>
#include <cmath>

#include "platform/core/MathConstants.h"
#include "platform/core/Time.h"
#include "platform/render/Renderer.h"

namespace rc {

void DebugLines::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        frame_.clear();
        step_.clear();
    }
}

void DebugLines::Line(const glm::vec3& a, const glm::vec3& b, const glm::vec4& color) {
    if (!enabled_) return;
    if (!time_.inFixedStep) {
        frame_.push_back({a, b, color});
        return;
    }
    // The step count goes up once the step is over: lines of one step share that tag, and a
    // later step that draws replaces them.
    const uint64_t tag = time_.physicsStepCount + 1;
    // While the count is 7, lines get tag 8 and show once the count reaches 8. If the next step
    // draws nothing, the count becomes 9 and they are hidden.
    if (tag != stepTag_) {
        step_.clear();
        stepTag_ = tag;
    }
    step_.push_back({a, b, color});
}

void DebugLines::WireBox(const glm::vec3& center, const glm::vec3& size, const glm::vec4& color) {
    if (!enabled_) return;
    const glm::vec3 h = 0.5f * size;
    // Bits 1, 2 and 4 of i pick the +x, +y and +z side, so corner 5 is (+x, -y, +z).
    auto corner = [&](int i) {
        return center + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    };
    // Corners that differ in one bit share an edge.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) Line(corner(i), corner(i | bit), color);
}

void DebugLines::SolidBox(const glm::vec3& center, const glm::vec3& size, const glm::vec4& color) {
    if (!enabled_) return;
    WireBox(center, size, color);
    const glm::vec3 h = 0.5f * size;
    for (int axis = 0; axis < 3; ++axis) {
        // u and v are the two axes that span the face; for axis 2 they are x and y.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 a = center, b = center, c = center, d = center;
            a[axis] = b[axis] = c[axis] = d[axis] = center[axis] + side * h[axis];
            // a and b end up at opposite corners of the face, c and d at the other two, so the two
            // lines cross in its middle.
            a[u] -= h[u], a[v] -= h[v];
            b[u] += h[u], b[v] += h[v];
            c[u] -= h[u], c[v] += h[v];
            d[u] += h[u], d[v] -= h[v];
            Line(a, b, color);
            Line(c, d, color);
        }
    }
}

void DebugLines::Sphere(const glm::vec3& center, float radius, const glm::vec4& color) {
    if (!enabled_) return;
    constexpr int kSegments = 32;
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        auto at = [&](int i) {
            const float a = 2.0f * kPi * float(i) / float(kSegments);
            glm::vec3 p = center;
            p[u] += radius * std::cos(a);
            p[v] += radius * std::sin(a);
            return p;
        };
        // The last segment ends at at(32), a full turn, which closes the circle.
        for (int i = 0; i < kSegments; ++i) Line(at(i), at(i + 1), color);
    }
}

bool DebugLines::StepLinesCurrent() const {
    return stepTag_ == time_.physicsStepCount;
}

std::vector<DebugLines::Segment> DebugLines::Visible() const {
    std::vector<Segment> out;
    if (!enabled_) return out;
    // Lines of an older step are left out here but stay stored until a new step draws or the
    // display is switched off.
    if (StepLinesCurrent()) out = step_;
    out.insert(out.end(), frame_.begin(), frame_.end());
    return out;
}

void DebugLines::Draw(Renderer& renderer) {
    for (const Segment& s : Visible()) {
        const std::array<glm::vec3, 2> points{s.a, s.b};
        LineStyle style;
        style.startWidth = style.endWidth = kWidth;
        style.startColor = style.endColor = s.color;
        renderer.DrawLine(points, style);
    }
    // The step's lines are kept, since several frames may be drawn before the next step.
    frame_.clear();
}

}  // namespace rc
