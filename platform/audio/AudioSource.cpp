/*
 * Ties a scene component to one source in the audio system, held by id. SourceId makes the source
 * when there is none and swaps its clip when Clip has changed, so Play and the setters go through
 * it, while Stop and IsPlaying use the bare id and do not create a source.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(AudioSource, "AudioSource") {
    t.Field("Clip", &AudioSource::Clip)
        .Field("Volume", &AudioSource::Volume)
        .Within(0.0, 1.0)
        .Field("Loop", &AudioSource::Loop)
        .Field("IgnoreListenerVolume", &AudioSource::IgnoreListenerVolume)
        .Field("PlayOnAwake", &AudioSource::PlayOnAwake)
        .Op("Play", &AudioSource::Play)
        .Op("Stop", &AudioSource::Stop);
}

uint32_t AudioSource::SourceId() {
    AudioSystem& audio = Require<AudioSystem>();
    if (!audio.HasSource(id_)) {
        AudioSourceState s;
        s.clip = Clip.empty() ? nullptr : audio.GetClip(Clip);
        // Volume is copied at creation only; a later direct write to the field reaches the source
        // through SetVolume, and Loop is passed again by Play.
        s.volume = Volume;
        s.loop = Loop;
        s.ignoreListenerVolume = IgnoreListenerVolume;
        id_ = audio.CreateSource(s);
        // Recorded even when GetClip gave nothing, so a bad id is not looked up again on each
        // call.
        loadedClip_ = Clip;
    } else if (loadedClip_ != Clip) {
        // The clip was changed since: take the new one.
        audio.SetClip(id_, Clip.empty() ? nullptr : audio.GetClip(Clip));
        loadedClip_ = Clip;
    }
    return id_;
}

void AudioSource::Awake() {
    SourceId();
}

void AudioSource::OnEnable() {
    if (PlayOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Require<AudioSystem>().DestroySource(id_);
    id_ = kNoAudioSource;
}

void AudioSource::Play() {
    AudioSystem& audio = Require<AudioSystem>();
    const AudioSourceId id = SourceId();
    audio.SetLoop(id, Loop);
    audio.Play(id);
}

void AudioSource::Stop() {
    if (id_ != kNoAudioSource) Require<AudioSystem>().Stop(id_);
}

bool AudioSource::IsPlaying() const {
    return id_ != kNoAudioSource && Require<AudioSystem>().IsPlaying(id_);
}

void AudioSource::SetVolume(float volume) {
    // The field keeps the clamped value the source gets; NaN fails the first comparison and
    // becomes 0.
    Volume = volume > 0.0f ? (volume < 1.0f ? volume : 1.0f) : 0.0f;
    Require<AudioSystem>().SetVolume(SourceId(), Volume);
}

void AudioSource::SetIgnoreListenerVolume(bool ignore) {
    IgnoreListenerVolume = ignore;
    Require<AudioSystem>().SetIgnoreListenerVolume(SourceId(), ignore);
}

}  // namespace rc
