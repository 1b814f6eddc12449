#pragma once
// An offscreen window with a GL renderer for render tests (SDL's offscreen driver: EGL, no display).
#include <cstdlib>
#include <memory>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/render/GlRenderer.h"
#include "platform/render/RenderMath.h"
#include "platform/render/RenderWindow.h"

namespace rc::test {

/// A box of screen pixels, origin bottom-left, corners included.
struct Box {
    int x0, y0, x1, y1;
    int Area() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};

/// A frame seen by a camera at (0, 0, -10) looking along +z (60 degrees high) over a plain background.
inline FrameParams FrontCameraFrame(int w, int h, const glm::vec4& background) {
    FrameParams f;
    f.viewport = {0, 0, w, h};
    f.view = RenderMath::ViewFromPose({0, 0, -10}, glm::quat(1, 0, 0, 0));
    f.projection = RenderMath::Perspective(60.0f, f.viewport.Aspect(), 0.3f, 100.0f);
    f.gradient = false;
    f.backgroundTop = background;
    return f;
}

/// Keep one tiny GL window for the life of the process, so the GL driver stays loaded between tests and
/// its own allocations stay reachable (the leak checker would otherwise see the unloaded driver's memory).
inline void KeepGlLoaded() {
    static SDL_Window* keep = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return static_cast<SDL_Window*>(nullptr);
        return SDL_CreateWindow("keep", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }();
    (void)keep;
}

struct GlTestContext {
    std::unique_ptr<RenderWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    std::string error;

    /// Open a hidden offscreen window of a size and a renderer on it; error says why when it fails.
    bool Open(int width, int height, GlApi api = GlApi::Auto) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        KeepGlLoaded();
        RenderWindowOptions o;
        o.width = width;
        o.height = height;
        o.offscreen = true;
        o.vsync = false;
        o.api = api;
        auto made = RenderWindow::Create(o);
        if (!made) {
            error = made.error();
            return false;
        }
        window = std::move(made).value();
        renderer = std::make_unique<GlRenderer>(window->IsEs());
        if (Status started = renderer->Init(); !started) {
            error = started.error();
            return false;
        }
        return true;
    }
};

}  // namespace rc::test

/// Open a GL context or skip the test with the reason.
#define RC_OPEN_GL_OR_SKIP(ctx, w, h, ...)                                                     \
    do {                                                                                       \
        if (!(ctx).Open((w), (h), ##__VA_ARGS__))                                              \
            GTEST_SKIP() << "no offscreen GL context (SDL offscreen driver): " << (ctx).error; \
    } while (0)
