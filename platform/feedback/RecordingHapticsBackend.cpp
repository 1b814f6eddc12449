/*
 * Counts by walking the whole recording, so an empty one gives 0.
 */
#include "platform/feedback/RecordingHapticsBackend.h"

#include <algorithm>

namespace rc {

int RecordingHapticsBackend::Count(HapticType type) const {
    return static_cast<int>(std::count(pulses_.begin(), pulses_.end(), type));
}

}  // namespace rc
