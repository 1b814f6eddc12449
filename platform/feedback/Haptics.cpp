/*
 * Filters pulses by the switch and the gamepad rule, then hands them to a backend that SetBackend
 * keeps non-null.
 */
#include "platform/feedback/Haptics.h"

#include "platform/feedback/NullHapticsBackend.h"

namespace rc {

Haptics::Haptics() : Haptics(nullptr) {}

Haptics::Haptics(std::shared_ptr<HapticsBackend> backend) {
    SetBackend(std::move(backend));
}

void Haptics::SetBackend(std::shared_ptr<HapticsBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_shared<NullHapticsBackend>();
}

void Haptics::Play(HapticType type, bool allowGamepad) {
    if (!enabled_) return;
    if (!allowGamepad && backend_->IsGamepad()) return;
    backend_->Pulse(type);
    // A type's first pulse creates its entry at 0 before the increment.
    ++delivered_[type];
}

}  // namespace rc
