/*
 * Measures frame times and draws them as a small table over the finished UI. The render system
 * calls OnRender in a frame; it reads the toggle key, adds a sample and, when visible, draws.
 * Samples pile up in sum_ until the averaging window closes, then their averages replace shown_,
 * the only figures that Rows, Lines and Draw use. Sampling goes on while the overlay is hidden, so
 * there are figures ready when it is switched on.
 */
#include "app/FrameOverlay.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/app/Engine.h"
#include "platform/input/DebugKeys.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"

namespace rc {
namespace {

constexpr double kWindowSeconds = 0.5;

// Both numbers are passed on even if the format uses one; printf-style functions ignore surplus
// arguments. Text beyond 63 characters is cut off.
std::string Format(const char* fmt, double a, double b = 0.0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

}  // namespace

FrameOverlay& FrameOverlay::Install(Engine& engine) {
    // The callback's copy of the shared pointer keeps the overlay alive, which is what makes the
    // returned reference usable. Plain new is used since make_shared cannot reach the private
    // constructor.
    std::shared_ptr<FrameOverlay> overlay(new FrameOverlay(engine));
    FrameOverlay& ref = *overlay;
    engine.Rendering().AddOverlay([overlay](Renderer& r, Scene& s) { overlay->OnRender(r, s); });
    return ref;
}

void FrameOverlay::OnRender(Renderer& renderer, Scene& scene) {
    if (engine_.GetInput().GetKeyDown(DebugKeyFor(DebugAction::FrameOverlay))) visible_ = !visible_;
    Sample(scene);
    if (visible_) Draw(renderer);
}

void FrameOverlay::Sample(Scene& scene) {
    const auto now = std::chrono::steady_clock::now();
    const double nowS = std::chrono::duration<double>(now.time_since_epoch()).count();
    const FrameTimings& t = scene.Timings();
    // The first call has no earlier time to measure from, so it only sets last_.
    if (last_ && t.total > 0.0) {
        sum_.frameMs += std::chrono::duration<double, std::milli>(now - *last_).count();
        sum_.physicsMs += t.physics * 1e3;
        sum_.logicMs += t.logic * 1e3;
        sum_.renderMs += t.render * 1e3;
        sum_.drawCalls += engine_.Rendering().LastStats().drawCalls;
        ++sum_.frames;
    }
    last_ = now;
    if (windowStart_ < 0.0) windowStart_ = nowS;
    // The first figures show at once; after that they change twice a second so they can be read.
    if (sum_.frames > 0 && (shown_.frames == 0 || nowS - windowStart_ >= kWindowSeconds)) {
        const double n = sum_.frames;
        // Thirty frames adding up to 500 ms give 16.67 ms, which Rows shows as 60 fps.
        shown_ = {sum_.frameMs / n,  sum_.physicsMs / n, sum_.logicMs / n,
                  sum_.renderMs / n, sum_.drawCalls / n, sum_.frames};
        sum_ = {};
        windowStart_ = nowS;
    }
}

std::vector<FrameOverlay::Row> FrameOverlay::Rows() const {
    const Figures& f = shown_;
    // The floor avoids dividing by zero before the first sample. Shares are parts of the whole
    // frame: 4 ms of a 16 ms frame is 25%.
    const double frame = std::max(f.frameMs, 1e-6);
    auto share = [&](const char* name, double ms) {
        return Row{name, Format("%.2f ms", ms), Format("%.0f%%", 100.0 * ms / frame)};
    };
    return {
        {"frame", Format("%.2f ms", f.frameMs),
         Format("%.0f fps", f.frameMs > 0.0 ? 1000.0 / f.frameMs : 0.0)},
        share("physics", f.physicsMs),
        share("logic", f.logicMs),
        share("render", f.renderMs),
        {"draw calls", Format("%.0f", f.drawCalls), ""},
    };
}

std::vector<std::string> FrameOverlay::Lines() const {
    std::vector<std::string> out;
    for (const Row& row : Rows())
        out.push_back(row.label + " " + row.value + (row.extra.empty() ? "" : " " + row.extra));
    return out;
}

// Three columns: the name, the time right-aligned, the share (or rate) right-aligned.
void FrameOverlay::Draw(Renderer& r) const {
    const Viewport& vp = r.Frame().viewport;
    // Text grows with the viewport but does not shrink below 960 pixels of height: at 1920 the
    // scale is 2 and the text 30 pixels.
    const float scale = std::max(1.0f, float(vp.height) / 960.0f);
    TextStyle style;
    style.size = 15.0f * scale;
    style.font = FontStyle::Regular;
    style.align = TextHAlign::Left;
    style.valign = TextVAlign::Top;
    style.color = {1.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<Row> rows = Rows();
    const float gap = 8.0f * scale, margin = 6.0f * scale, pad = 6.0f * scale,
                lineHeight = style.size * 1.25f;
    float w[3] = {0.0f, 0.0f, 0.0f};
    for (const Row& row : rows) {
        w[0] = std::max(w[0], r.MeasureText(row.label, style.size, style.font).x);
        w[1] = std::max(w[1], r.MeasureText(row.value, style.size, style.font).x);
        w[2] = std::max(w[2], r.MeasureText(row.extra, style.size, style.font).x);
    }
    const float width = w[0] + w[1] + w[2] + 2.0f * gap, height = lineHeight * float(rows.size());
    // y grows upwards here, so the box hangs down from top and later rows get smaller y values.
    const float top = float(vp.height) - margin, left = margin + pad;
    r.DrawRect({margin, top - height - 2.0f * pad, width + 2.0f * pad, height + 2.0f * pad},
               {0.05f, 0.06f, 0.12f, 0.65f});
    for (size_t i = 0; i < rows.size(); ++i) {
        const float y = top - pad - lineHeight * float(i);
        style.align = TextHAlign::Left;
        r.DrawText(rows[i].label, {left, y}, style);
        style.align = TextHAlign::Right;
        // Right-aligned text is placed by its right edge. With columns of 60, 50 and 30 and a gap
        // of 8, values end at left + 118 and shares at left + 156.
        r.DrawText(rows[i].value, {left + w[0] + gap + w[1], y}, style);
        r.DrawText(rows[i].extra, {left + width, y}, style);
    }
}

}  // namespace rc
