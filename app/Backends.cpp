/*
 * Brings up the platform side of a run for an Engine and takes it down again. StartVideo comes
 * first: it starts SDL and creates the window that StartInput later takes its device events from.
 * The renderer, mixer and input are handed over to the engine, while the window stays here, so it
 * can be closed after the engine is gone. The mixer starts with its device closed, and a raw
 * pointer to it waits for OpenAudioDevice.
 */
#include "app/Backends.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/app/Engine.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/core/Log.h"
#include "platform/feedback/GamepadHapticsBackend.h"
#include "platform/input/CompositeInput.h"
#include "platform/input/SdlInput.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderWindow.h"

namespace rc {

namespace fs = std::filesystem;

// The window goes by hand because members are destroyed only after this body, which would be after
// SDL_Quit.
Backends::~Backends() {
    window_.reset();
    if (sdlStarted_) SDL_Quit();
}

void Backends::CloseWindow() {
    window_.reset();
}

// SDL's base path is the program's folder, so /opt/game/bin/ gives /opt/game/assets. Both SDL
// strings in these two functions belong to the caller and go back through SDL_free.
std::string Backends::DefaultDataDir() {
    if (char* base = SDL_GetBasePath()) {
        fs::path p = fs::path(base) / ".." / "assets";
        SDL_free(base);
        std::error_code ec;
        if (fs::is_directory(p, ec)) return fs::weakly_canonical(p, ec).string();
    }
    return "assets";
}

std::string Backends::DefaultUserDir() {
    if (char* pref = SDL_GetPrefPath("rollcup", "rollcup")) {
        std::string s = pref;
        SDL_free(pref);
        return s;
    }
    return "user";
}

Status Backends::StartVideo(Engine& engine, const CommandLine& cl) {
    // The last argument 0 keeps a driver already set in the environment. It must come before
    // SDL_Init, which picks the driver.
    if (cl.headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Uint32 flags = SDL_INIT_VIDEO;
    if (!cl.headless) flags |= SDL_INIT_GAMECONTROLLER;
    if (SDL_Init(flags) != 0) return Fail(std::string("cannot start the video system: ") + SDL_GetError());
    // Set only after SDL_Init succeeds; later failures here still leave it true, so the destructor
    // shuts SDL down.
    sdlStarted_ = true;
    // With no screen to reach, SDL quietly falls back to its offscreen driver and the game would
    // run unseen for ever; that is only wanted when asked for by name.
    if (!cl.headless && RenderWindow::FellBackToOffscreen())
        return Fail(
            "no display found (the video system could reach no screen); use --headless to run "
            "without one, or set SDL_VIDEODRIVER=offscreen to draw unseen on purpose");
    RenderWindowOptions wo;
    wo.width = cl.width;
    wo.height = cl.height;
    wo.hidden = cl.headless;
    wo.offscreen = cl.headless;
    wo.fullscreen = cl.fullscreen;
    wo.vsync = !cl.headless;
    auto window = RenderWindow::Create(wo);
    if (!window) return Fail("cannot open a window with OpenGL: " + window.error());
    window_ = std::move(window).value();
    auto gl = std::make_unique<GlRenderer>(window_->IsEs());
    if (Status started = gl->Init(); !started) return Fail("cannot start the renderer: " + started.error());
    engine.SetRenderer(std::move(gl));
    // The screen is in drawable pixels: more of them than window units on high-DPI screens.
    engine.SetScreenSize(glm::vec2(window_->DrawableSize()));
    if (!cl.headless)
        engine.GetHaptics().SetBackend(std::make_shared<GamepadHapticsBackend>(engine.GetLog()));
    return {};
}

// Ownership of the mixer moves to the engine; mixer_ only remembers which one still needs its
// device.
void Backends::StartAudio(Engine& engine, const CommandLine& cl) {
    if (cl.headless) {
        engine.GetLog().Info("audio: headless run, sounds go to the null audio backend (no device)");
        return;
    }
    auto audio = SdlMixerAudio::CreateClosed(engine.GetLog(), engine.Options().dataDir, 16);
    mixer_ = audio.get();
    engine.SetAudio(std::move(audio));
}

void Backends::OpenAudioDevice(Engine& engine) {
    if (!mixer_) return;
    // Clearing mixer_ as it is read makes a second call return at once, whether or not the device
    // opened.
    SdlMixerAudio* mixer = std::exchange(mixer_, nullptr);
    std::string why;
    if (!mixer->OpenDevice(&why))
        engine.GetLog().Warning("audio: no sound device (" + why + "); sounds keep their timing silently");
}

void Backends::StartInput(Engine& engine, const CommandLine& cl, std::unique_ptr<InputBackend> script) {
    if (!window_ || cl.headless) {
        engine.GetInput().SetBackend(std::move(script));
        return;
    }
    auto composite = std::make_unique<CompositeInput>();
    auto device = std::make_unique<SdlInput>(window_->Window());
    Engine* e = &engine;
    RenderWindow* window = window_.get();
    // The handler holds raw pointers to the engine and the window, so neither may go while device
    // events are still being read.
    device->onEvent = [e, window](const SDL_Event& ev) {
        // Phones may end a backgrounded app without notice: save on the way out.
        if (ev.type == SDL_APP_WILLENTERBACKGROUND || ev.type == SDL_APP_TERMINATING) e->FlushSavedState();
        if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            e->SetScreenSize(glm::vec2(window->DrawableSize()));
    };
    composite->Add(std::move(device));
    composite->Add(std::move(script));
    engine.GetInput().SetBackend(std::move(composite));
}

// Without a window there may be no GL renderer to ask, so the failure is made here and takes the
// same logging path.
Status Backends::SaveScreenshot(Engine& engine, const std::string& file) const {
    Status saved = window_ ? engine.GetRenderer().SaveScreenshot(file)
                           : Fail("no renderer to read from (headless without video)");
    if (saved)
        engine.GetLog().Info("screenshot written to " + file);
    else
        engine.GetLog().Error("screenshot " + file + ": " + saved.error());
    return saved;
}

}  // namespace rc
