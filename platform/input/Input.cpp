#include "platform/input/Input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace rc {

Key KeyFromName(const std::string& name) {
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::pair<const char*, Key> names[] = {
        {"space", Key::Space}, {"escape", Key::Escape}, {"enter", Key::Enter}, {"f3", Key::F3},
        {"f12", Key::F12},     {"r", Key::R},           {"n", Key::N},         {"h", Key::H},
        {"s", Key::S},         {"left", Key::Left},     {"right", Key::Right}, {"up", Key::Up},
        {"down", Key::Down}};
    for (const auto& [s, k] : names)
        if (n == s) return k;
    return Key::Count;
}

Input::Input() = default;

namespace {
// A device position kept on the screen; one that is not a number at all leaves `last` as it is.
glm::vec2 OnScreen(glm::vec2 p, glm::vec2 last, glm::vec2 screen) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return last;
    if (screen.x > 0.0f && screen.y > 0.0f) p = glm::clamp(p, glm::vec2(0.0f), screen);
    return p;
}
}  // namespace

void Input::Poll(double unscaledTime) {
    // A consumed frame carries the devices' real state forward, so a release still arrives.
    previous_ = consumed_ ? raw_ : frame_;
    const InputFrame& carry = previous_;
    InputFrame next;
    // Held state carries over; backends change it on events.
    for (int b = 0; b < 3; ++b) next.mouseHeld[b] = carry.mouseHeld[b];
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) next.keyHeld[k] = carry.keyHeld[k];
    next.mousePosition = carry.mousePosition;
    if (backend_) backend_->Poll(next, previous_, unscaledTime);
    glm::vec2 last = carry.mousePosition;
    for (glm::vec2& p : next.pointerPath) last = p = OnScreen(p, last, screen_);
    next.mousePosition = OnScreen(next.mousePosition, carry.mousePosition, screen_);
    for (Touch& t : next.touches) t.position = OnScreen(t.position, carry.mousePosition, screen_);
    frame_ = std::move(next);
    consumed_ = false;
}

void Input::ConsumePointer() {
    if (!consumed_) raw_ = frame_;
    consumed_ = true;
    for (int b = 0; b < 3; ++b) {
        frame_.mouseDown[b] = false;
        frame_.mouseHeld[b] = false;
        frame_.mouseUp[b] = false;
    }
    frame_.touches.clear();
    frame_.pointerPath.clear();
}

}  // namespace rc
