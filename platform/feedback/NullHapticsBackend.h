#pragma once
#include "platform/feedback/HapticsBackend.h"

namespace rc {

/// A backend that drops every pulse (headless runs, machines without a device).
class NullHapticsBackend final : public HapticsBackend {
public:
    /// Do nothing.
    void Pulse(HapticType) override {}
};

}  // namespace rc
