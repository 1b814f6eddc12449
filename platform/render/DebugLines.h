#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace rc {

class Renderer;
struct Time;

/// Debug drawing for guides and vertex displays: thin world lines shown only while switched on
/// (the --debug-guides flag). Lines drawn during a frame's updates show in that frame; lines drawn
/// in a physics step show until the next physics step, so they neither flicker at high frame
/// rates nor pile up when several steps run in one frame. While off, drawing costs nothing.
class DebugLines {
public:
    struct Segment {
        glm::vec3 a, b;
        glm::vec4 color;
    };

    explicit DebugLines(const Time& time) : time_(time) {}

    bool Enabled() const { return enabled_; }
    /// Switch the display on or off (off forgets what was drawn).
    void SetEnabled(bool enabled);

    /// A line from a to b.
    void Line(const glm::vec3& a, const glm::vec3& b, const glm::vec4& color);
    /// The twelve edges of an axis-aligned box.
    void WireBox(const glm::vec3& center, const glm::vec3& size, const glm::vec4& color);
    /// A filled box as lines can show it: its edges and the diagonals of its faces.
    void SolidBox(const glm::vec3& center, const glm::vec3& size, const glm::vec4& color);
    /// A sphere as its three great circles on the axis planes.
    void Sphere(const glm::vec3& center, float radius, const glm::vec4& color);

    /// The segments the next frame shows.
    std::vector<Segment> Visible() const;
    /// Draw the visible segments (when on), then forget the frame's own.
    void Draw(Renderer& renderer);

    /// World width of the drawn lines.
    static constexpr float kWidth = 0.015f;

private:
    bool StepLinesCurrent() const;

    const Time& time_;
    bool enabled_ = false;
    std::vector<Segment> frame_;
    std::vector<Segment> step_;
    uint64_t stepTag_ = 0;  // the physics step count once the step that drew step_ is over
};

}  // namespace rc
