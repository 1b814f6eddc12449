#pragma once
#include <vector>

#include "platform/feedback/HapticsBackend.h"

namespace rc {

/// A backend that keeps every pulse delivered, in order, for tests and reports.
class RecordingHapticsBackend final : public HapticsBackend {
public:
    /// Record the pulse.
    void Pulse(HapticType type) override { pulses_.push_back(type); }
    /// The pulses delivered so far, oldest first.
    const std::vector<HapticType>& Pulses() const { return pulses_; }
    /// How many pulses of one type were delivered.
    int Count(HapticType type) const;
    /// Forget the recorded pulses.
    void Clear() { pulses_.clear(); }

private:
    std::vector<HapticType> pulses_;
};

}  // namespace rc
