/*
 * Turns haptic pulses into short rumbles on an SDL game controller. The constructor and each Pulse
 * go through EnsureController, which keeps an attached controller, closes an unplugged one and
 * opens the first that it can. ShapeOf then supplies the motor strengths and length. The open
 * handle belongs to this object, which is why it cannot be copied.
 */
#include "platform/feedback/GamepadHapticsBackend.h"

#include <SDL.h>

#include <string>

#include "platform/core/Log.h"

namespace rc {

GamepadHapticsBackend::GamepadHapticsBackend(Log& log) : log_(log) {
    EnsureController();
}

GamepadHapticsBackend::~GamepadHapticsBackend() {
    if (controller_) SDL_GameControllerClose(controller_);
}

GamepadHapticsBackend::Shape GamepadHapticsBackend::ShapeOf(HapticType type) {
    switch (type) {
        case HapticType::Selection:
            // High motor only: 0x2800 is 10240 of 65535, about 16% strength, for 18 ms.
            return {0, 0x2800, 18};
        case HapticType::Success:
            return {0x3000, 0x9000, 110};
        case HapticType::Failure:
            return {0x9000, 0x3000, 180};
        case HapticType::HeavyImpact:
            return {0xC000, 0x6000, 60};
        case HapticType::LightImpact:
            return {0x1800, 0x3800, 25};
        case HapticType::MediumImpact:
            return {0x5000, 0x5000, 40};
        case HapticType::Warning:
            return {0x7000, 0x7000, 140};
        case HapticType::SoftImpact:
            return {0x4000, 0x1000, 50};
        case HapticType::RigidImpact:
            return {0x1000, 0xA000, 22};
    }
    return {0, 0, 0};
}

bool GamepadHapticsBackend::HasController() const {
    // The handle stays non-null after an unplug, so SDL has to be asked as well.
    return controller_ && SDL_GameControllerGetAttached(controller_) == SDL_TRUE;
}

bool GamepadHapticsBackend::EnsureController() {
    if (HasController()) return true;
    if (controller_) {  // unplugged: let go and look again
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
    }
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        // Each pulse comes through here, so the flag keeps the log to one warning; a later pulse
        // still finds the subsystem once it is up.
        if (!warnedNoSubsystem_) log_.Warning("haptics: SDL game controllers are not initialised; no rumble");
        warnedNoSubsystem_ = true;
        return false;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        controller_ = SDL_GameControllerOpen(i);
        if (controller_) {
            const char* name = SDL_GameControllerName(controller_);
            // SDL may return no name, and a null pointer must not be appended to a string.
            log_.Info(std::string("haptics: rumble on ") + (name ? name : "a controller"));
            return true;
        }
    }
    return false;
}

void GamepadHapticsBackend::Pulse(HapticType type) {
    if (!EnsureController()) return;
    const Shape s = ShapeOf(type);
    // A new rumble replaces the one still running, so quick pulses cut each other short.
    SDL_GameControllerRumble(controller_, s.low, s.high, s.ms);
}

}  // namespace rc
