#pragma once
#include <deque>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/Result.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/ScreenSize.h"

struct SDL_Window;

namespace rc {

/// Which OpenGL flavour to ask for.
enum class GlApi { Auto, Desktop, Es };

/// How to open the window.
struct RenderWindowOptions {
    std::string title = "rollcup";
    int width = kDefaultScreenWidth;  ///< window size in window pixels (portrait by default)
    int height = kDefaultScreenHeight;
    bool hidden = false;     ///< create the window without showing it
    bool offscreen = false;  ///< use SDL's offscreen video driver (EGL, no display needed)
    bool resizable = true;
    bool highDpi = true;
    bool fullscreen = false;
    bool vsync = true;
    int msaaSamples = 4;      ///< 0 for none; falls back to none when unavailable
    GlApi api = GlApi::Auto;  ///< Auto: GL 3.3 core, else GLES 3.0
};

/// An SDL2 window with a current OpenGL context. The viewport follows the drawable size, which differs from
/// the window size on high-DPI screens.
class RenderWindow {
public:
    /// Open a window and its context; fails with the reason when no context could be made.
    static Result<std::unique_ptr<RenderWindow>> Create(const RenderWindowOptions& options);
    /// True when the started video system runs SDL's offscreen driver although SDL_VIDEODRIVER does not
    /// name it: SDL found no display and fell back to it.
    static bool FellBackToOffscreen();
    ~RenderWindow();
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    /// The SDL window.
    SDL_Window* Window() const { return window_; }
    /// Framebuffer size in pixels.
    glm::ivec2 DrawableSize() const;
    /// Window size in window pixels (input coordinates).
    glm::ivec2 WindowSize() const;
    /// The whole drawable area as a viewport.
    Viewport FullViewport() const;
    /// True for a GLES context.
    bool IsEs() const { return es_; }
    /// Multisample count of the framebuffer (0 without MSAA).
    int Samples() const { return samples_; }
    /// Turn vsync on or off; false when the driver refuses.
    bool SetVsync(bool on);
    /// Make the context current on this thread.
    void MakeCurrent();
    /// Show the finished frame, then wait while more than two frames are still being drawn.
    void Present();
    /// End a frame that is not shown (rendering without a screen) with the same limit on frames in
    /// flight; the back buffer keeps the frame for screenshots.
    void EndFrame();
    /// Frames the GPU may still be drawing when a new one starts.
    static constexpr size_t kMaxFramesInFlight = 2;
    /// "GL version | renderer" of the context.
    std::string Describe() const;

private:
    RenderWindow() = default;
    /// Fence the frame just submitted and wait for the oldest beyond the limit. Nothing else
    /// paces a driver that does not wait for a display, and it would queue frames without end.
    void LimitFramesInFlight();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool es_ = false;
    int samples_ = 0;
    std::deque<void*> fences_;  // GL sync objects, oldest first
};

}  // namespace rc
