#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace rc {

class Engine;
class Renderer;
class Scene;

/// The frame-time overlay, toggled with F3: frame time, the share of it spent in physics (rigid bodies and
/// the rod solver's sub-steps together), game logic and rendering, and the draw calls of a frame, as small
/// text at the top left above the UI. Figures are averages over half a second of wall-clock time.
class FrameOverlay {
public:
    /// Averaged figures of the last half second.
    struct Figures {
        double frameMs = 0.0;    ///< wall-clock time from one frame to the next
        double physicsMs = 0.0;  ///< the scene's physics phase
        double logicMs = 0.0;    ///< updates, routines, late updates
        double renderMs = 0.0;   ///< recording and submitting the frame's draws
        double drawCalls = 0.0;
        int frames = 0;  ///< frames averaged
    };

    /// Add the overlay to the engine's render system (drawn after the UI); it stays for the engine's life.
    static FrameOverlay& Install(Engine& engine);

    /// True while the overlay is drawn.
    bool Visible() const { return visible_; }
    /// Show or hide the overlay (F3 toggles it).
    void SetVisible(bool visible) { visible_ = visible; }
    /// The figures shown.
    const Figures& Shown() const { return shown_; }
    /// The text lines shown, top first.
    std::vector<std::string> Lines() const;

    /// Called by the render system inside each frame: reads F3, samples the last frame and draws.
    void OnRender(Renderer& renderer, Scene& scene);

private:
    struct Row {
        std::string label, value, extra;
    };
    explicit FrameOverlay(Engine& engine) : engine_(engine) {}
    void Sample(Scene& scene);
    std::vector<Row> Rows() const;
    void Draw(Renderer& renderer) const;

    Engine& engine_;
    bool visible_ = false;
    std::optional<std::chrono::steady_clock::time_point> last_;
    double windowStart_ = -1.0;  // seconds on the steady clock
    Figures sum_, shown_;
};

}  // namespace rc
