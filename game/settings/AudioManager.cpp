/*
 * Forwards each named sound event to its own AudioCollectionManager, which decides whether
 * anything sounds; the four methods share no state.
 */
#include "game/settings/AudioManager.h"

#include "game/settings/AudioCollectionManager.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(AudioManager, "AudioManager") {
    t.Field("CoinCollectCollection", &AudioManager::CoinCollectCollection)
        .Field("CoinConsumeCollection", &AudioManager::CoinConsumeCollection)
        .Field("CollectCollection", &AudioManager::CollectCollection)
        .Field("ConfettiPopCollection", &AudioManager::ConfettiPopCollection);
}

// The pool's answer is dropped here and in the methods below: a request refused by the cool-off or
// a busy source is lost, not queued.
void AudioManager::PlayCoinCollectAudio() {
    if (CoinCollectCollection) CoinCollectCollection->PlayAudio();
}

void AudioManager::PlayCoinConsumeAudio() {
    if (CoinConsumeCollection) CoinConsumeCollection->PlayAudio();
}

void AudioManager::PlayCollectAudio() {
    if (CollectCollection) CollectCollection->PlayAudio();
}

void AudioManager::PlayConfettiPopAudio() {
    if (ConfettiPopCollection) ConfettiPopCollection->PlayAudio();
}

}  // namespace rc
