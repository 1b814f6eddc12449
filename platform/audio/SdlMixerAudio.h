#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioSystem.h"

struct Mix_Chunk;

namespace rc {

/// Audio through SDL_mixer: clips are decoded chunks (WAV or OGG), each playing source takes a
/// mixer channel, and the channel's volume is the source's effective volume. Music is a looping
/// source that ignores the listener volume.
class SdlMixerAudio final : public AudioSystem {
public:
    /// Open the audio device (initialising SDL's audio subsystem if needed) with `channels`
    /// mixer channels; empty when there is no device, with the reason in `error` when given and
    /// logged otherwise.
    static std::unique_ptr<SdlMixerAudio> Open(Log& log, std::filesystem::path assetDir, int channels = 16,
                                               std::string* error = nullptr);
    ~SdlMixerAudio() override;
    SdlMixerAudio(const SdlMixerAudio&) = delete;
    SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

    /// Mixer channels allocated now (grows when all are busy, up to a cap).
    int ChannelCount() const { return static_cast<int>(owners_.size()); }
    /// The mixer channel a playing source sounds on, or -1.
    int ChannelOf(AudioSourceId id) const;
    /// "sdl_mixer".
    const char* Name() const override { return "sdl_mixer"; }

protected:
    Status LoadClipFile(const std::filesystem::path& file, AudioClip& clip) override;
    void StartVoice(AudioSourceId id, const AudioSourceState& state, float volume) override;
    void StopVoice(AudioSourceId id) override;
    bool VoicePlaying(AudioSourceId id) const override { return ChannelOf(id) >= 0; }
    void SetVoiceVolume(AudioSourceId id, float volume) override;
    void AdvanceVoices(float dt) override;

private:
    explicit SdlMixerAudio(Log& log) : AudioSystem(log) {}
    int FreeChannel();

    bool ownsSubsystem_ = false;
    int frequency_ = 0;
    int frameBytes_ = 0;
    std::vector<Mix_Chunk*> chunks_;                   // indexed by AudioClip::slot
    std::vector<AudioSourceId> owners_;                // source last started on each channel
    std::unordered_map<AudioSourceId, int> channels_;  // source -> channel it was started on
};

}  // namespace rc
