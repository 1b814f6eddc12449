/*
 * Drains the SDL event queue into an InputFrame once per Poll. Touches are rebuilt from the
 * previous frame and then updated by finger events, while mouse and key events change the held
 * flags already in the frame. Mouse and finger positions are both converted to drawable pixels
 * with y pointing up. Poll looks at an event before removing it, so that a second button change
 * can stay queued for the next call. pointerFinger_ and fingerDown_ remember between calls which
 * finger acts as mouse button 0.
 */
#include "platform/input/SdlInput.h"

#include <algorithm>

namespace rc {

namespace {
Key KeyOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_RETURN:
            return Key::Enter;
        case SDLK_F3:
            return Key::F3;
        case SDLK_F12:
            return Key::F12;
        case SDLK_r:
            return Key::R;
        case SDLK_n:
            return Key::N;
        case SDLK_h:
            return Key::H;
        case SDLK_s:
            return Key::S;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        default:
            // Key::Count marks a key that is not tracked; Poll drops it before indexing the key
            // arrays.
            return Key::Count;
    }
}
}  // namespace

SdlInput::SdlInput(SDL_Window* window) : window_(window) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The opposite direction is turned off too, or a mouse click would also arrive as a finger and
    // press button 0 a second time.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

// Zero without a window; Poll raises each side to at least 1 before dividing by it.
glm::vec2 SdlInput::WindowSize() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return glm::vec2(static_cast<float>(w), static_cast<float>(h));
}

glm::vec2 SdlInput::PixelSize() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return glm::vec2(static_cast<float>(w), static_cast<float>(h));
}

void SdlInput::Poll(InputFrame& frame, const InputFrame& previous, double) {
    // Mouse events come in window units; the screen is in drawable pixels.
    const glm::vec2 size = PixelSize();
    // An 800x600 window with a 1600x1200 drawable gives a scale of 2, so a mouse at (10, 100) from
    // the top left becomes (20, 1000) from the bottom left.
    const glm::vec2 scale = size / glm::max(WindowSize(), glm::vec2(1.0f));
    // Touches that were up last frame are gone; the rest become stationary until they move.
    for (const Touch& t : previous.touches) {
        // An ended touch is thus seen for exactly one frame, the one in which it ended.
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        Touch s = t;
        s.phase = TouchPhase::Stationary;
        frame.touches.push_back(s);
    }
    bool buttonChanged = false;
    SDL_Event e;
    // At most one button change per frame, so a quick tap still shows its press and release.
    for (;;) {
        // The event is only peeked at, not removed. New events are pumped when the queue is empty,
        // so those left from the last frame come first, and the loop ends once pumping brings
        // nothing more.
        if (!SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            SDL_PumpEvents();
            if (!SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) break;
        }
        const bool isButton = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                              e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP;
        // The event stays in the queue and opens the next Poll. Everything behind it waits as
        // well, which keeps the order.
        if (isButton && buttonChanged) break;
        // Removes the event just peeked at, the first in the queue. onEvent runs after this point,
        // so a postponed event is reported once, in the frame that handles it.
        SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (onEvent) onEvent(e);
        switch (e.type) {
            case SDL_QUIT:
                frame.quitRequested = true;
                break;
            case SDL_MOUSEMOTION:
                frame.MovePointer(glm::vec2(static_cast<float>(e.motion.x) * scale.x,
                                            size.y - static_cast<float>(e.motion.y) * scale.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Left is 0, right is 1, and the middle and extra buttons share 2.
                int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
                frame.mousePosition = glm::vec2(static_cast<float>(e.button.x) * scale.x,
                                                size.y - static_cast<float>(e.button.y) * scale.y);
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    frame.mouseDown[b] = true;
                    frame.mouseHeld[b] = true;
                    frame.MovePointer(frame.mousePosition);
                } else {
                    // A release whose press was not seen, for instance one made outside the
                    // window, reports no mouseUp.
                    if (frame.mouseHeld[b]) frame.mouseUp[b] = true;
                    frame.mouseHeld[b] = false;
                }
                // Only button 0 uses up the frame's one change; a right click alone does not hold
                // back what follows.
                if (b == 0) buttonChanged = true;
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger coordinates run from 0 to 1 with y down, so y = 0.25 on a drawable 1200
                // high becomes 900.
                const glm::vec2 p(e.tfinger.x * size.x, (1.0f - e.tfinger.y) * size.y);
                const int id = static_cast<int>(e.tfinger.fingerId);
                auto it = std::find_if(frame.touches.begin(), frame.touches.end(),
                                       [&](const Touch& t) { return t.fingerId == id; });
                TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                   : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                            : TouchPhase::Moved;
                if (it == frame.touches.end()) {
                    frame.touches.push_back({id, p, phase});
                } else {
                    it->position = p;
                    // A finger that lands and moves within one frame stays Began, or its start
                    // would go unseen.
                    if (!(it->phase == TouchPhase::Began && phase == TouchPhase::Moved)) it->phase = phase;
                }
                // The first finger is also the pointer, as a mouse button 0.
                if (e.type == SDL_FINGERDOWN && !fingerDown_) {
                    // While this finger is down, further fingers are touches only. They do not
                    // take over the pointer when it lifts; the next finger to land does.
                    pointerFinger_ = e.tfinger.fingerId;
                    fingerDown_ = true;
                    frame.mouseDown[0] = true;
                    frame.mouseHeld[0] = true;
                    frame.MovePointer(p);
                    buttonChanged = true;
                } else if (fingerDown_ && e.tfinger.fingerId == pointerFinger_) {
                    // The pointer moves before the button is let go, so the lift position is
                    // handled while the button is still held.
                    frame.MovePointer(p);
                    if (e.type == SDL_FINGERUP) {
                        fingerDown_ = false;
                        frame.mouseUp[0] = true;
                        frame.mouseHeld[0] = false;
                        buttonChanged = true;
                    }
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                Key k = KeyOf(e.key.keysym.sym);
                if (k == Key::Count) break;
                if (e.type == SDL_KEYDOWN) {
                    // Auto-repeat keeps a key held but does not count as a new press.
                    if (!e.key.repeat) frame.keyDown[static_cast<int>(k)] = true;
                    frame.keyHeld[static_cast<int>(k)] = true;
                } else {
                    frame.keyHeld[static_cast<int>(k)] = false;
                }
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace rc
