/*
 * Passes a component's log, activation and routine requests to its owner's scene, so owner_ must
 * be set before these calls.
 */
#include "platform/scene/Component.h"

#include <cstdio>
#include <cstdlib>

#include "platform/scene/Scene.h"

namespace rc {

Component::~Component() = default;

Log& Component::GetLog() const {
    return owner_->GetScene().GetLog();
}

void Component::MissingSystem(const std::type_info& type) {
    std::fprintf(stderr, "component used a system its scene does not have (%s)\n", type.name());
    // Require dereferences its pointer right after this call, so returning would use null.
    std::abort();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    owner_->GetScene().RefreshActivation(owner_);
}

void Component::StartRoutine(Routine routine) {
    // For a destroyed component the routine is dropped without running its first step.
    if (IsDestroyed()) return;
    owner_->GetScene().Routines().Start(*this, std::move(routine));
}

void Component::StopAllRoutines() {
    owner_->GetScene().Routines().StopAll(*this);
}

}  // namespace rc
