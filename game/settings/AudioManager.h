#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

class AudioCollectionManager;

/// The game's sound front: one pool per kind of sound effect. A pool left empty is skipped.
/// Volumes are not set here: sound effects follow the listener's master volume.
class AudioManager : public Component {
    RC_COMPONENT(AudioManager)
public:
    Ref<AudioCollectionManager> CoinCollectCollection;
    Ref<AudioCollectionManager> CoinConsumeCollection;
    Ref<AudioCollectionManager> CollectCollection;
    Ref<AudioCollectionManager> ConfettiPopCollection;

    void PlayCoinCollectAudio();
    void PlayCoinConsumeAudio();
    /// A ball landed in the cup.
    void PlayCollectAudio();
    /// One burst of the celebration.
    void PlayConfettiPopAudio();
};

}  // namespace rc
