#pragma once
#include <map>
#include <memory>

#include "platform/feedback/HapticType.h"
#include "platform/feedback/HapticsBackend.h"

namespace rc {

/// The game's haptics front: one global on/off switch in front of a pluggable backend.
///
/// While switched off every pulse is dropped, whoever asks for it. Starts switched on with the
/// null backend.
class Haptics {
public:
    /// Haptics on the null backend.
    Haptics();
    /// Haptics on the given backend (null backend when empty).
    explicit Haptics(std::shared_ptr<HapticsBackend> backend);

    /// Replace the backend (null backend when empty).
    void SetBackend(std::shared_ptr<HapticsBackend> backend);
    /// The current backend; never null.
    HapticsBackend& Backend() const { return *backend_; }

    /// Switch all haptics on or off.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    /// True when pulses are delivered.
    bool IsEnabled() const { return enabled_; }

    /// Play one pulse; dropped while switched off, and on a gamepad backend when
    /// `allowGamepad` is false.
    void Play(HapticType type, bool allowGamepad = true);
    /// How many pulses of each type reached the backend (those dropped are not counted).
    const std::map<HapticType, int>& DeliveredCounts() const { return delivered_; }

private:
    std::shared_ptr<HapticsBackend> backend_;
    bool enabled_ = true;
    std::map<HapticType, int> delivered_;
};

}  // namespace rc
