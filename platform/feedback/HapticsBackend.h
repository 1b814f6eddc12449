#pragma once
#include "platform/feedback/HapticType.h"

namespace rc {

/// Where haptic pulses end up: a device, a recorder for tests, or nowhere.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    /// Deliver one pulse now.
    virtual void Pulse(HapticType type) = 0;
    /// True for backends that drive a gamepad's rumble motors.
    virtual bool IsGamepad() const { return false; }
};

}  // namespace rc
