#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioSystem.h"

struct Mix_Chunk;

namespace rc {
struct MixerLibrary;
}

namespace rc {

/// Audio through SDL_mixer: clips are decoded chunks (WAV or OGG), each playing source takes a
/// mixer channel, and the channel's volume is the source's effective volume. Music is a looping
/// source that ignores the listener volume.
///
/// Opening the device can take a tenth of a second, so it may be opened after the game shows its
/// first frame: until then clips are known by their WAV headers and started sources keep clip time
/// as with no device; when the device opens, the clips are decoded and the sources still sounding
/// start on it (music included). Should the device never open, it stays that way.
class SdlMixerAudio final : public AudioSystem {
public:
    /// Open the audio device (initialising SDL's audio subsystem if needed) with `channels`
    /// mixer channels; empty when there is no device, with the reason in `error` when given and
    /// logged otherwise.
    static std::unique_ptr<SdlMixerAudio> Open(Log& log, std::filesystem::path assetDir, int channels = 16,
                                               std::string* error = nullptr);
    /// The mixer with its device still closed; OpenDevice opens it.
    static std::unique_ptr<SdlMixerAudio> CreateClosed(Log& log, std::filesystem::path assetDir,
                                                       int channels = 16);
    /// Open the device now, decode the clips asked for so far and start the sources still
    /// sounding; false (with the reason in `error`) when there is no device. True when open already.
    bool OpenDevice(std::string* error = nullptr);
    /// True once the device is open.
    bool DeviceOpen() const { return open_; }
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
    bool VoicePlaying(AudioSourceId id) const override;
    void SetVoiceVolume(AudioSourceId id, float volume) override;
    void AdvanceVoices(float dt) override;

private:
    explicit SdlMixerAudio(Log& log) : AudioSystem(log) {}
    int FreeChannel();
    Status LoadChunk(const std::filesystem::path& file, size_t slot);

    // A source started while the device is closed: it keeps clip time until the device opens.
    struct WaitingVoice {
        AudioSourceState state;
        float volume;
        double remaining;  // seconds left; ignored when looping
    };

    bool open_ = false;
    const MixerLibrary* mix_ = nullptr;  // set when the device is opened
    int wantChannels_ = 16;
    std::vector<std::filesystem::path> files_;  // indexed by AudioClip::slot
    std::unordered_map<AudioSourceId, WaitingVoice> waiting_;
    bool ownsSubsystem_ = false;
    int frequency_ = 0;
    int frameBytes_ = 0;
    std::vector<Mix_Chunk*> chunks_;                   // indexed by AudioClip::slot
    std::vector<AudioSourceId> owners_;                // source last started on each channel
    std::unordered_map<AudioSourceId, int> channels_;  // source -> channel it was started on
};

}  // namespace rc
