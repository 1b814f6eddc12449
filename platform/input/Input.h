#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace rc {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen this frame; positions in pixels, origin at the bottom left.
struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

enum class Key { Space, Escape, Enter, F3, F12, R, N, H, S, Left, Right, Up, Down, Count };

/// Key by its data name ("space", "escape", "f3", ...), or Key::Count when unknown.
Key KeyFromName(const std::string& name);

/// What the input devices say in one frame.
struct InputFrame {
    bool mouseDown[3] = {false, false, false};  ///< pressed this frame
    bool mouseHeld[3] = {false, false, false};  ///< held now
    bool mouseUp[3] = {false, false, false};    ///< released this frame
    glm::vec2 mousePosition{0.0f};
    /// Every position the pointer took this frame while button 0 was held, in order (the last is
    /// mousePosition): a slow frame still sees the whole path of a fast stroke.
    std::vector<glm::vec2> pointerPath;
    std::vector<Touch> touches;
    bool keyDown[static_cast<int>(Key::Count)] = {};
    bool keyHeld[static_cast<int>(Key::Count)] = {};
    bool quitRequested = false;

    /// Move the pointer, and add the position to the held path.
    void MovePointer(glm::vec2 p) {
        mousePosition = p;
        if (mouseHeld[0]) pointerPath.push_back(p);
    }
};

/// A source of input frames (SDL events, a script, nothing).
class InputBackend {
public:
    virtual ~InputBackend() = default;
    /// Fill this frame's state; `previous` is last frame's; time is unscaled seconds since start.
    virtual void Poll(InputFrame& frame, const InputFrame& previous, double unscaledTime) = 0;
};

/// Per-frame input state read by game code: mouse button presses, pointer, touches, keys.
class Input {
public:
    Input();
    void SetBackend(std::unique_ptr<InputBackend> backend) { backend_ = std::move(backend); }
    InputBackend* Backend() const { return backend_.get(); }
    /// Poll the backend into this frame's state (step 1 of every frame).
    void Poll(double unscaledTime);
    /// The screen in pixels: pointer and touch positions are kept on it (zero: no bound).
    void SetScreenSize(glm::vec2 size) { screen_ = size; }

    bool GetMouseButtonDown(int button) const { return Valid(button) && frame_.mouseDown[button]; }
    bool GetMouseButton(int button) const { return Valid(button) && frame_.mouseHeld[button]; }
    bool GetMouseButtonUp(int button) const { return Valid(button) && frame_.mouseUp[button]; }
    /// Pointer position in pixels, origin at the bottom left, z = 0.
    glm::vec3 MousePosition() const { return glm::vec3(frame_.mousePosition, 0.0f); }
    /// Pointer positions of this frame while button 0 was held, in order, ending at MousePosition.
    const std::vector<glm::vec2>& PointerPath() const { return frame_.pointerPath; }
    int TouchCount() const { return static_cast<int>(frame_.touches.size()); }
    const Touch& GetTouch(int i) const { return frame_.touches[static_cast<size_t>(i)]; }
    bool GetKeyDown(Key k) const { return frame_.keyDown[static_cast<int>(k)]; }
    bool GetKey(Key k) const { return frame_.keyHeld[static_cast<int>(k)]; }
    bool QuitRequested() const { return frame_.quitRequested; }
    /// True where the pointer comes from a mouse (desktop); touches are mapped onto it there.
    bool IsMousePointer() const { return mousePointer_; }
    void SetMousePointer(bool v) { mousePointer_ = v; }

    /// Direct access for backends and tests.
    InputFrame& Frame() { return frame_; }
    const InputFrame& Frame() const { return frame_; }

    /// Claim this frame's pointer press for the UI so that gameplay does not see it.
    void ConsumePointer();
    bool PointerConsumed() const { return consumed_; }

private:
    static bool Valid(int b) { return b >= 0 && b < 3; }
    std::unique_ptr<InputBackend> backend_;
    InputFrame frame_;
    InputFrame previous_;
    InputFrame raw_;  // the frame as polled, before a consume
    bool mousePointer_ = true;
    bool consumed_ = false;
    glm::vec2 screen_{0.0f};
};

}  // namespace rc
