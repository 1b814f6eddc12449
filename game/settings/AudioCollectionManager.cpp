/*
 * Gathers the pool in Awake and plays it round-robin, refusing a request during the cool-off or
 * while the source in turn is busy.
 */
#include "game/settings/AudioCollectionManager.h"

#include <limits>

#include "platform/audio/AudioSource.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(AudioCollectionManager, "AudioCollectionManager") {
    t.Field("CoolOffTime", &AudioCollectionManager::CoolOffTime).Within(0.0, 3600.0);
}

void AudioCollectionManager::Awake() {
    Audios.clear();
    for (AudioSource* s : GameObject().GetComponentsInChildren<AudioSource>()) Audios.emplace_back(s);
}

bool AudioCollectionManager::PlayAudio() {
    if (Audios.empty()) return false;  // a pool without sources stays silent
    const float now = static_cast<float>(GetScene().GetTime().time);
    constexpr float kTiny = std::numeric_limits<float>::min();
    // LastPlayTime starts at -1, so the first request passes. With a cool-off of 0.1 and a play at
    // 2.0, 2.05 is refused and 2.15 passes.
    if (CoolOffTime > kTiny && LastPlayTime > 0.0f && now - LastPlayTime < CoolOffTime) return false;
    if (CurIdx < 0 || CurIdx >= static_cast<int>(Audios.size())) CurIdx = 0;
    AudioSource* source = Audios[static_cast<size_t>(CurIdx)].Get();
    if (!source) return false;
    // The turn does not move on, so later requests wait for this same source.
    if (source->IsPlaying()) return false;
    source->Play();
    CurIdx = (CurIdx + 1) % static_cast<int>(Audios.size());
    LastPlayTime = now;
    return true;
}

}  // namespace rc
