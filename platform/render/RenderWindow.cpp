/*
 * Opens an SDL window with an OpenGL context and keeps the CPU from running too far ahead of the
 * GPU. Creation tries a list of context settings from most to least wanted and keeps the first
 * that works. After that, each frame ends in either a swap or a plain end of frame, and both add a
 * GPU fence to a queue whose length is capped. The window owns its context, its fences and one
 * reference on SDL's video subsystem, and releases them in that order.
 */
#include "platform/render/RenderWindow.h"

#include <SDL.h>
#include "platform/render/GlHeaders.h"

#include <cctype>
#include <string>
#include <vector>

namespace rc {
namespace {

struct Attempt {
    bool es;
    int samples;
};

}  // namespace

Result<std::unique_ptr<RenderWindow>> RenderWindow::Create(const RenderWindowOptions& options) {
    // The driver is picked when video starts, so the hint is useful only before that. If video is
    // already running, its driver stays.
    if (options.offscreen && !SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(std::string("SDL video: ") + SDL_GetError());
    // Desktop GL 3.3 core first (unless GLES is asked for), each with MSAA and then without.
    std::vector<Attempt> attempts;
    // With msaaSamples 4 and both APIs allowed, the attempts are GL 3.3 with 4 samples, GL 3.3
    // with 0, GLES 3.0 with 4, then GLES 3.0 with 0.
    for (bool es : {false, true}) {
        if ((es && options.api == GlApi::Desktop) || (!es && options.api == GlApi::Es)) continue;
#ifdef __EMSCRIPTEN__
        if (!es) continue;  // the browser offers WebGL2, which is GLES 3.0
#endif
        if (options.msaaSamples > 0) attempts.push_back({es, options.msaaSamples});
        attempts.push_back({es, 0});
    }
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.hidden || options.offscreen) flags |= SDL_WINDOW_HIDDEN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    std::string lastError = "no GL context";
    for (const Attempt& a : attempts) {
        // Attributes are global to SDL and are read when the window and context are created, so
        // each attempt resets them, sets its own and opens a new window.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            a.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.samples);
        SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
        if (!window) {
            lastError = std::string("window: ") + SDL_GetError();
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            lastError = std::string("GL context: ") + SDL_GetError();
            // The window was made for the failed settings, so it goes before the next attempt.
            // lastError keeps only the latest failure.
            SDL_DestroyWindow(window);
            continue;
        }
        // From here the object owns the window, the context and the video reference, and its
        // destructor releases all three.
        std::unique_ptr<RenderWindow> w(new RenderWindow());
        w->window_ = window;
        w->context_ = context;
        GLint samples = 0;
        // The driver may grant a different sample count than was asked for, so the real one is
        // read back from the context, which is current once created.
        glGetIntegerv(GL_SAMPLES, &samples);
        w->samples_ = samples;
#ifdef __EMSCRIPTEN__
        w->es_ = true;
#else
        w->es_ = !epoxy_is_desktop_gl();
        if (!w->es_) glEnable(GL_MULTISAMPLE);
#endif
        w->SetVsync(options.vsync);
        return w;
    }
    // SDL counts subsystem starts, so the successful init above needs one matching quit when no
    // window takes it over.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Fail(lastError);
}

// True only if SDL runs the offscreen driver although neither the environment variable nor the
// hint names it. Create sets that hint for an offscreen window, so one requested that way doesn't
// count as a fallback.
bool RenderWindow::FellBackToOffscreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcasecmp(driver, "offscreen") != 0) return false;
    // SDL_VIDEODRIVER may hold one name or a comma-separated list of them.
    std::string asked = SDL_getenv("SDL_VIDEODRIVER") ? SDL_getenv("SDL_VIDEODRIVER") : "";
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (hint) asked += std::string(",") + hint;
    for (char& c : asked) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t start = 0;
    // Whole names are compared: "x11,offscreen" yields "x11" and then "offscreen", so the answer
    // is false. An empty string gives one empty name and ends the loop, because start then passes
    // the size.
    while (start <= asked.size()) {
        size_t end = asked.find(',', start);
        if (end == std::string::npos) end = asked.size();
        if (asked.compare(start, end - start, "offscreen") == 0) return false;
        start = end + 1;
    }
    return true;
}

RenderWindow::~RenderWindow() {
    if (context_) {
        // Fences belong to the context, so it must be current while they are deleted, and they
        // must go before it does.
        SDL_GL_MakeCurrent(window_, context_);
        for (void* f : fences_) glDeleteSync(static_cast<GLsync>(f));
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The size is in pixels, which differs from WindowSize on high-DPI screens: an 800 by 600 window
// at double scale has a 1600 by 1200 drawable. Viewports need this one.
glm::ivec2 RenderWindow::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 RenderWindow::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

Viewport RenderWindow::FullViewport() const {
    const glm::ivec2 s = DrawableSize();
    return {0, 0, s.x, s.y};
}

bool RenderWindow::SetVsync(bool on) {
    // The result tells whether the driver accepted a setting, not which kind of vsync is active.
    if (!on) return SDL_GL_SetSwapInterval(0) == 0;
    // Adaptive vsync first, then plain.
    return SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
}

void RenderWindow::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, context_);
}

void RenderWindow::Present() {
    SDL_GL_SwapWindow(window_);
    LimitFramesInFlight();
}

// Ends a frame that isn't swapped to the screen. Present already does the same limiting, so
// calling both would count one frame twice.
void RenderWindow::EndFrame() {
    LimitFramesInFlight();
}

void RenderWindow::LimitFramesInFlight() {
#ifdef __EMSCRIPTEN__
    return;  // the browser paces frames itself, and WebGL allows no waiting on a fence
#endif
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) return;
    glFlush();  // start the frame's work now, not when the next frame fills the queue
    fences_.push_back(fence);
    // The new fence is queued first, then the oldest are waited for until the cap holds. With a
    // cap of 2, the third frame waits for the first to finish on the GPU.
    while (fences_.size() > kMaxFramesInFlight) {
        GLsync oldest = static_cast<GLsync>(fences_.front());
        fences_.pop_front();
        // A second at a time; a GPU that stays busy for ten is treated as lost and not waited for.
        for (int i = 0; i < 10; ++i) {
            const GLenum r = glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
            // Anything but a timeout ends the wait, including a failed wait, so an error can't
            // hold up the loop.
            if (r != GL_TIMEOUT_EXPIRED) break;
        }
        glDeleteSync(oldest);
    }
}

std::string RenderWindow::Describe() const {
    // The context must be current here. A null string from GL is shown as "?", and the MSAA part
    // appears only when samples were granted.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string s = version ? version : "?";
    s += " | ";
    s += renderer ? renderer : "?";
    if (samples_ > 0) s += " | MSAA " + std::to_string(samples_) + "x";
    return s;
}

}  // namespace rc
