#pragma once
#include "platform/audio/AudioClip.h"

namespace rc {

/// The settings of one audio source, as a scene component holds them and hands them to the
/// audio system.
struct AudioSourceState {
    AudioClipPtr clip;                  // what plays; empty plays nothing
    float volume = 1.0f;                // 0 … 1
    bool loop = false;                  // read when playback starts
    bool ignoreListenerVolume = false;  // true: the listener's master volume does not scale it
};

}  // namespace rc
