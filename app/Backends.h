#pragma once
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "platform/core/Result.h"

namespace rc {

class Engine;
class InputBackend;
class RenderWindow;
class SdlMixerAudio;

/// The platform's back-ends of a run: SDL's video, the window with its GL renderer, the mixer,
/// gamepad haptics and the device input. Start-up order matters: the window must outlive the
/// engine (its renderer needs the context), so the owner destroys the engine first.
class Backends {
public:
    Backends() = default;
    ~Backends();
    Backends(const Backends&) = delete;
    Backends& operator=(const Backends&) = delete;

    /// Start SDL's video, open the window (hidden and offscreen when headless), give the engine a
    /// GL renderer and, when playing in a window, gamepad haptics. Fails when the window
    /// or the renderer cannot be made or no display can be reached.
    Status StartVideo(Engine& engine, const CommandLine& cl);
    /// Give the engine sound: the mixer when playing in a window, its device still closed (opening
    /// it takes long, so it waits until the first frame is shown); headless, the null audio it
    /// starts with, said in one log line.
    void StartAudio(Engine& engine, const CommandLine& cl);
    /// Open the mixer's audio device once; sounds started before then start on it. Without a
    /// device the mixer keeps the clips' timing silently, said in one log line.
    void OpenAudioDevice(Engine& engine);
    /// Feed the engine's input: the window's device input merged with `script` when playing in a
    /// window, `script` alone otherwise.
    void StartInput(Engine& engine, const CommandLine& cl, std::unique_ptr<InputBackend> script);
    /// Close the window; the engine using its renderer must be gone already.
    void CloseWindow();

    /// True when a window (shown or offscreen) and its GL renderer are up.
    bool HasVideo() const { return window_ != nullptr; }
    RenderWindow* Window() const { return window_.get(); }

    /// Write the last drawn frame to a PNG; a failure is logged too.
    Status SaveScreenshot(Engine& engine, const std::string& file) const;

    /// The default asset folder: next to the program, else ./assets.
    static std::string DefaultDataDir();
    /// The default user folder: the platform's preference folder.
    static std::string DefaultUserDir();

private:
    bool sdlStarted_ = false;
    std::unique_ptr<RenderWindow> window_;
    SdlMixerAudio* mixer_ = nullptr;  // the engine's audio while its device waits to be opened
};

}  // namespace rc
