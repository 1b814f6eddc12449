#pragma once
#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace rc::test {

/// A finger path on the plane z = 0, densely sampled (about every 0.02 units), as players draw
/// it on level 1: every shape sits below the spawner at (-1.7, 3.9) so the round's balls land
/// on it.
struct StrokeShape {
    std::string name;
    std::vector<glm::vec2> path;
};

/// Test parameters print as the shape's name.
inline void PrintTo(const StrokeShape& s, std::ostream* os) {
    *os << s.name;
}

namespace strokes {

inline constexpr float kPi = std::numbers::pi_v<float>;

/// Straight pieces through the corners.
inline std::vector<glm::vec2> Polyline(const std::vector<glm::vec2>& corners) {
    std::vector<glm::vec2> out{corners.front()};
    for (size_t i = 1; i < corners.size(); ++i) {
        const int n = std::max(1, static_cast<int>(glm::length(corners[i] - corners[i - 1]) / 0.02f));
        for (int k = 1; k <= n; ++k)
            out.push_back(glm::mix(corners[i - 1], corners[i], static_cast<float>(k) / n));
    }
    return out;
}

/// A curve f(t) for t in [0, 1], in 400 pieces.
template <class F>
std::vector<glm::vec2> Curve(F f) {
    std::vector<glm::vec2> out;
    for (int i = 0; i <= 400; ++i) out.push_back(f(static_cast<float>(i) / 400.0f));
    return out;
}

/// An arc about c of radius r from angle a0 turning by sweep (radians, positive counter-clockwise).
inline std::vector<glm::vec2> Arc(glm::vec2 c, float r, float a0, float sweep) {
    return Curve(
        [=](float t) { return c + r * glm::vec2(std::cos(a0 + sweep * t), std::sin(a0 + sweep * t)); });
}

}  // namespace strokes

/// Shapes that the rod has always held: straight and gently bent strokes.
inline std::vector<StrokeShape> SimpleStrokeShapes() {
    using namespace strokes;
    return {
        {"Line", Polyline({{-3.0f, 2.0f}, {0.0f, 0.5f}})},
        {"V", Polyline({{-2.8f, 3.0f}, {-1.7f, 1.0f}, {-0.6f, 3.0f}})},
        {"L", Polyline({{-2.6f, 3.0f}, {-2.6f, 0.5f}, {0.5f, 0.5f}})},
        {"Zigzag", Polyline({{-3.0f, 2.5f}, {-2.2f, 1.5f}, {-1.4f, 2.5f}, {-0.6f, 1.5f}, {0.2f, 2.5f}})},
        {"S",
         [] {
             auto a = Arc({-2.3f, 2.0f}, 0.6f, kPi, -kPi);
             auto b = Arc({-1.1f, 2.0f}, 0.6f, kPi, kPi);
             a.insert(a.end(), b.begin() + 1, b.end());
             return a;
         }()},
        {"Arc180", Arc({-1.7f, 1.5f}, 1.2f, kPi, kPi)},
    };
}

/// Cups, hooks, loops and spirals: strongly curved strokes whose turning adds up to half a
/// turn or more.
inline std::vector<StrokeShape> CurledStrokeShapes() {
    using namespace strokes;
    return {
        {"U", Polyline({{-2.6f, 3.0f}, {-2.6f, 0.0f}, {-0.6f, 0.0f}, {-0.6f, 1.5f}})},
        {"Hook", Polyline({{-2.5f, 3.2f}, {0.0f, -1.0f}, {0.8f, -1.0f}, {0.8f, -0.2f}})},
        {"Arc270", Arc({-1.7f, 1.2f}, 1.2f, 0.75f * kPi, 1.5f * kPi)},
        {"Bowl240", Arc({-1.7f, 1.5f}, 1.5f, 5.0f * kPi / 6.0f, 4.0f * kPi / 3.0f)},
        // A prolate cycloid arch: it loops below and crosses itself.
        {"Loop", Curve([](float u) {
             const float t = kPi * (2.0f * u - 1.0f);
             return glm::vec2(-1.7f + 0.5f * t - 0.9f * std::sin(t), 1.8f - 0.9f * std::cos(t));
         })},
        {"Spiral", Curve([](float u) {
             const float a = 0.5f * kPi + 3.0f * kPi * u, r = 1.6f - 1.2f * u;
             return glm::vec2(-1.7f, 1.0f) + r * glm::vec2(std::cos(a), std::sin(a));
         })},
        {"Hairpin",
         [] {
             auto p = Polyline({{-2.0f, 3.0f}, {-2.0f, 0.5f}});
             auto turn = Arc({-1.85f, 0.5f}, 0.15f, kPi, kPi);
             auto up = Polyline({{-1.7f, 0.5f}, {-1.7f, 3.0f}});
             p.insert(p.end(), turn.begin() + 1, turn.end());
             p.insert(p.end(), up.begin() + 1, up.end());
             return p;
         }()},
        {"Sine3",
         Curve([](float u) { return glm::vec2(-3.8f + 4.8f * u, 1.5f + 0.5f * std::sin(6.0f * kPi * u)); })},
    };
}

/// Every stroke shape.
inline std::vector<StrokeShape> AllStrokeShapes() {
    std::vector<StrokeShape> all = SimpleStrokeShapes();
    for (StrokeShape& s : CurledStrokeShapes()) all.push_back(std::move(s));
    return all;
}

/// The samples the rod builder keeps from a finger path: a new one whenever the finger is
/// strictly more than spacing away from the last.
inline std::vector<glm::vec3> SampleStroke(const std::vector<glm::vec2>& path, float spacing) {
    std::vector<glm::vec3> out{glm::vec3(path.front(), 0.0f)};
    for (const glm::vec2& p : path)
        if (glm::length(glm::vec3(p, 0.0f) - out.back()) > spacing) out.emplace_back(p, 0.0f);
    return out;
}

}  // namespace rc::test
