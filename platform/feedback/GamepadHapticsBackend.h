#pragma once
#include <cstdint>

#include "platform/feedback/HapticsBackend.h"

struct _SDL_GameController;

namespace rc {

class Log;

/// Haptics as gamepad rumble through SDL: one short low/high-motor shape per pulse type.
///
/// Uses the first game controller found (looked for again on a pulse when none is attached);
/// with none, pulses do nothing. The caller initialises SDL_INIT_GAMECONTROLLER first.
class GamepadHapticsBackend final : public HapticsBackend {
public:
    /// A rumble shape: motor strengths (0 … 65535) and length.
    struct Shape {
        uint16_t low;
        uint16_t high;
        uint32_t ms;
    };

    /// Open the first game controller, if any; what it finds goes to `log`.
    explicit GamepadHapticsBackend(Log& log);
    ~GamepadHapticsBackend() override;
    GamepadHapticsBackend(const GamepadHapticsBackend&) = delete;
    GamepadHapticsBackend& operator=(const GamepadHapticsBackend&) = delete;

    /// Rumble the controller with the type's shape.
    void Pulse(HapticType type) override;
    /// Always true: this backend drives rumble motors.
    bool IsGamepad() const override { return true; }
    /// True while a controller is open and attached.
    bool HasController() const;
    /// The rumble shape used for a pulse type.
    static Shape ShapeOf(HapticType type);

private:
    bool EnsureController();

    Log& log_;
    _SDL_GameController* controller_ = nullptr;
    bool warnedNoSubsystem_ = false;
};

}  // namespace rc
