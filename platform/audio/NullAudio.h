#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioSystem.h"

namespace rc {

/// Audio with no device: sources keep clip time, so a source plays until its clip's duration of
/// Update time has passed (looping sources until stopped). Clip lengths come from the WAV headers.
class NullAudio final : public AudioSystem {
public:
    /// One start of a source, as recorded for tests and reports.
    struct PlayRecord {
        AudioSourceId source;
        std::string clip;
        float volume;  // effective volume at the start
    };

    /// Null audio loading clip headers from `assetDir/sounds` (none when empty).
    explicit NullAudio(Log& log, std::filesystem::path assetDir = {});

    /// Make a clip of a given length without a file (replaces any clip of that id).
    AudioClipPtr AddClip(const std::string& id, float durationSeconds);
    /// At least the latest kKeptPlays starts (all of them while fewer), oldest first: a long
    /// headless run must not keep every start it ever made.
    const std::vector<PlayRecord>& Plays() const { return plays_; }
    static constexpr size_t kKeptPlays = 256;
    /// Forget the recorded starts.
    void ClearPlays() { plays_.clear(); }
    /// "null".
    const char* Name() const override { return "null"; }

protected:
    Status LoadClipFile(const std::filesystem::path& file, AudioClip& clip) override;
    void StartVoice(AudioSourceId id, const AudioSourceState& state, float volume) override;
    void StopVoice(AudioSourceId id) override { voices_.erase(id); }
    bool VoicePlaying(AudioSourceId id) const override { return voices_.count(id) != 0; }
    void SetVoiceVolume(AudioSourceId, float) override {}
    void AdvanceVoices(float dt) override;

private:
    struct Voice {
        double remaining;  // seconds left; ignored when looping
        bool loop;
    };
    std::unordered_map<AudioSourceId, Voice> voices_;
    std::vector<PlayRecord> plays_;
};

}  // namespace rc
