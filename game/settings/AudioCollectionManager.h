#pragma once
#include <vector>

#include "platform/scene/Reflect.h"

namespace rc {

class AudioSource;

/// One pool of identical sound sources (those on its object and its active children), played in
/// turn so that a sound can ring out while the next starts. A cool-off keeps a burst of
/// requests from sounding like a machine gun; a request whose turn falls on a source still
/// playing is dropped.
class AudioCollectionManager : public Component {
    RC_COMPONENT(AudioCollectionManager)
public:
    float CoolOffTime = 0.0f;              ///< least game time between two plays; 0 turns the limit off
    float LastPlayTime = -1.0f;            ///< game time of the last play
    std::vector<Ref<AudioSource>> Audios;  ///< the pool, gathered on creation
    int CurIdx = 0;                        ///< whose turn it is

    /// Play the next source of the pool unless the cool-off or a busy source refuses it; true
    /// when a sound started.
    bool PlayAudio();

    void Awake() override;
};

}  // namespace rc
