#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/Reflect.h"

namespace rc {

/// A sound player on a scene object: one source of the scene's audio system with its clip,
/// volume and looping. Deactivating the object stops it; destroying it frees the source.
class AudioSource : public Component {
    RC_COMPONENT(AudioSource)
public:
    std::string Clip;                   ///< clip id: sounds/<id>.wav; empty plays nothing
    float Volume = 1.0f;                ///< 0 … 1
    bool Loop = false;                  ///< start again at the end of the clip
    bool IgnoreListenerVolume = false;  ///< the listener's master volume leaves it alone
    bool PlayOnAwake = false;           ///< play whenever the object becomes active

    /// Play the clip from its start (restarting it when playing).
    void Play();
    /// Stop playing.
    void Stop();
    /// True while the clip sounds.
    bool IsPlaying() const;
    /// Set the volume (clamped to 0 … 1), applied at once.
    void SetVolume(float volume);
    float GetVolume() const { return Volume; }
    /// Follow or ignore the listener's master volume.
    void SetIgnoreListenerVolume(bool ignore);
    /// The audio system's source behind this component (an AudioSourceId, made on first use).
    uint32_t SourceId();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    uint32_t id_ = 0;         // AudioSourceId; 0 is none
    std::string loadedClip_;  // the clip the source was given
};

}  // namespace rc
