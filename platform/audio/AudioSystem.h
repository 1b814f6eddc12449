#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSourceState.h"
#include "platform/core/Result.h"

namespace rc {

class Log;

/// Handle of an audio source; 0 is none. Ids are never reused, so a destroyed source's id
/// stays dead.
using AudioSourceId = uint32_t;
inline constexpr AudioSourceId kNoAudioSource = 0;

/// The sound service: clips by id, sources that play them, and the listener's master volume.
///
/// A source's effective volume is its volume times the listener volume, unless it ignores the
/// listener. Backends (SDL_mixer, null) implement the voice hooks; everything else lives here.
/// Main thread only.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// Folder holding `sounds/<id>.wav`.
    void SetAssetDir(std::filesystem::path dir) { assetDir_ = std::move(dir); }
    /// The asset folder clips are loaded from.
    const std::filesystem::path& AssetDir() const { return assetDir_; }
    /// The clip with this id, loaded on first use; empty (with a logged error naming the file)
    /// when the id is bad or the file is missing or unreadable.
    AudioClipPtr GetClip(std::string_view id);

    /// Make a source with the given settings.
    AudioSourceId CreateSource(const AudioSourceState& state = {});
    /// Stop and forget a source; unknown ids are ignored.
    void DestroySource(AudioSourceId id);
    /// True while the source exists.
    bool HasSource(AudioSourceId id) const { return sources_.count(id) != 0; }
    /// The source's settings, or nullptr when it does not exist.
    const AudioSourceState* GetState(AudioSourceId id) const;
    /// Replace all settings; a changed clip stops the source.
    void SetState(AudioSourceId id, const AudioSourceState& state);
    /// Set the clip; stops the source when the clip changes.
    void SetClip(AudioSourceId id, AudioClipPtr clip);
    /// Set the source's volume (clamped to 0 … 1), applied at once.
    void SetVolume(AudioSourceId id, float volume);
    /// Set looping; takes effect on the next Play.
    void SetLoop(AudioSourceId id, bool loop);
    /// Make the source ignore (or follow) the listener's master volume.
    void SetIgnoreListenerVolume(AudioSourceId id, bool ignore);

    /// Play the source's clip from its start (restarting it if playing); no clip plays nothing.
    void Play(AudioSourceId id);
    /// Stop the source.
    void Stop(AudioSourceId id);
    /// True while the source's clip is sounding.
    bool IsPlaying(AudioSourceId id) const;
    /// Stop every source.
    void StopAll();

    /// Set the listener's master volume (clamped to 0 … 1), applied to playing sources at once.
    void SetListenerVolume(float volume);
    /// The listener's master volume.
    float ListenerVolume() const { return listenerVolume_; }
    /// The volume the source sounds at now; 0 for unknown ids.
    float EffectiveVolume(AudioSourceId id) const;

    /// How many times each clip (by id) was started since this system was made.
    const std::map<std::string, int, std::less<>>& PlayCounts() const { return playCounts_; }

    /// Advance playback by real (unscaled) seconds: clips play at their own speed.
    void Update(float unscaledDt) { AdvanceVoices(unscaledDt); }
    /// Backend name, for logs ("sdl_mixer", "null").
    virtual const char* Name() const = 0;

protected:
    /// Problems (bad ids, missing files, busy channels) go to `log`.
    explicit AudioSystem(Log& log) : log_(log) {}
    Log& log_;

    /// Load a clip file: fill in `clip.duration` and `clip.slot`, or fail saying why.
    virtual Status LoadClipFile(const std::filesystem::path& file, AudioClip& clip) = 0;
    /// Start the source's clip from its beginning at the given volume.
    virtual void StartVoice(AudioSourceId id, const AudioSourceState& state, float volume) = 0;
    /// Stop the source's voice if it is sounding.
    virtual void StopVoice(AudioSourceId id) = 0;
    /// True while the source's voice is sounding.
    virtual bool VoicePlaying(AudioSourceId id) const = 0;
    /// Change the volume of the source's voice if it is sounding.
    virtual void SetVoiceVolume(AudioSourceId id, float volume) = 0;
    /// Let time pass for the voices.
    virtual void AdvanceVoices(float dt) = 0;

    /// Put a clip into the cache under its id (for clips made without a file).
    AudioClipPtr CacheClip(AudioClip clip);

private:
    AudioSourceState* Find(AudioSourceId id);
    void ApplyVolume(AudioSourceId id, const AudioSourceState& state);
    float Effective(const AudioSourceState& state) const;

    std::filesystem::path assetDir_;
    std::map<std::string, AudioClipPtr, std::less<>> clips_;  // failed loads cached as empty
    std::unordered_map<AudioSourceId, AudioSourceState> sources_;
    std::map<std::string, int, std::less<>> playCounts_;
    AudioSourceId nextId_ = 1;
    float listenerVolume_ = 1.0f;
};

}  // namespace rc
