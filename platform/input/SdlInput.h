#pragma once
#include <SDL.h>

#include <functional>

#include "platform/input/Input.h"

namespace rc {

/// Input from SDL events: mouse button 0, touches (the first finger drives the pointer too),
/// keys and quit. Positions are window pixels with the origin at the bottom left.
/// SDL's touch-to-mouse synthesis is turned off so a finger is not counted twice.
class SdlInput : public InputBackend {
public:
    /// Window whose size converts touch coordinates (0..1) to pixels.
    explicit SdlInput(SDL_Window* window);
    void Poll(InputFrame& frame, const InputFrame& previous, double unscaledTime) override;
    /// Called for every SDL event first (window resize, app lifecycle...).
    std::function<void(const SDL_Event&)> onEvent;

private:
    glm::vec2 WindowSize() const;
    /// The window's size in drawable pixels, the screen's units (more than WindowSize on high-DPI screens).
    glm::vec2 PixelSize() const;
    SDL_Window* window_;
    SDL_FingerID pointerFinger_ = -1;
    bool fingerDown_ = false;
};

}  // namespace rc
