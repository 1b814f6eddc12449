/*
 * Keeps the device-independent side of sound: a clip cache, a table of source settings and the
 * listener volume. Public calls change the table first or check the id in it, then drive the
 * backend through the voice hooks. Volumes are clamped on entry and combined in Effective, so a
 * backend receives one final number. Calls with an unknown id fall through without effect.
 */
#include "platform/audio/AudioSystem.h"

#include <SDL_rwops.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/core/Log.h"

namespace rc {
namespace {

// Clip ids name a file in the sounds folder: letters, digits, '_', '-', '.', never leaving it.
bool IsValidClipId(std::string_view id) {
    // For example "hit_1.a" passes, while "", ".hit" and "a..b" fail here and "a/b" fails the
    // character test below.
    if (id.empty() || id.front() == '.' || id.find("..") != std::string_view::npos) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

float Clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}  // NaN reads as 0

}  // namespace

AudioClipPtr AudioSystem::GetClip(std::string_view id) {
    // A hit may be an empty pointer from an earlier failure, so each bad id is logged once and its
    // file is not tried again.
    if (auto it = clips_.find(id); it != clips_.end()) return it->second;
    AudioClipPtr result;
    if (!IsValidClipId(id)) {
        log_.Error("audio: bad clip id \"" + std::string(id) + "\" (letters, digits, '_', '-', '.' only)");
    } else if (assetDir_.empty()) {
        log_.Error("audio: cannot load clip \"" + std::string(id) + "\": no asset folder set");
    } else {
        const std::filesystem::path file = assetDir_ / "sounds" / (std::string(id) + ".wav");
        AudioClip clip;
        clip.id = std::string(id);
        // SDL's file layer also sees files packed inside a phone app's bundle.
        SDL_RWops* probe = SDL_RWFromFile(file.c_str(), "rb");
        // The file is opened only to tell a missing file from an unreadable one; the backend opens
        // it for itself.
        if (probe) SDL_RWclose(probe);
        if (!probe) {
            log_.Error("audio: missing clip file " + file.string());
        } else if (Status loaded = LoadClipFile(file, clip); !loaded) {
            log_.Error("audio: cannot load clip file " + file.string() + ": " + loaded.error());
        } else {
            result = std::make_shared<const AudioClip>(std::move(clip));
        }
    }
    clips_.emplace(std::string(id), result);
    return result;
}

AudioClipPtr AudioSystem::CacheClip(AudioClip clip) {
    auto ptr = std::make_shared<const AudioClip>(clip);
    // Assignment replaces an existing entry, including a cached failure. Sources already holding
    // the old pointer keep the old clip.
    clips_[clip.id] = ptr;
    return ptr;
}

AudioSourceId AudioSystem::CreateSource(const AudioSourceState& state) {
    const AudioSourceId id = nextId_++;
    AudioSourceState s = state;
    s.volume = Clamp01(s.volume);
    sources_.emplace(id, std::move(s));
    return id;
}

void AudioSystem::DestroySource(AudioSourceId id) {
    if (!Find(id)) return;
    StopVoice(id);
    sources_.erase(id);
}

AudioSourceState* AudioSystem::Find(AudioSourceId id) {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : &it->second;
}

const AudioSourceState* AudioSystem::GetState(AudioSourceId id) const {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : &it->second;
}

void AudioSystem::SetState(AudioSourceId id, const AudioSourceState& state) {
    AudioSourceState* s = Find(id);
    if (!s) return;
    // Clips are compared by pointer, and the voice is stopped before the settings that started it
    // are overwritten. With the same clip the voice plays on and only its volume is updated.
    if (s->clip != state.clip) StopVoice(id);
    *s = state;
    s->volume = Clamp01(s->volume);
    ApplyVolume(id, *s);
}

void AudioSystem::SetClip(AudioSourceId id, AudioClipPtr clip) {
    AudioSourceState* s = Find(id);
    if (!s || s->clip == clip) return;
    StopVoice(id);
    s->clip = std::move(clip);
}

void AudioSystem::SetVolume(AudioSourceId id, float volume) {
    AudioSourceState* s = Find(id);
    if (!s) return;
    s->volume = Clamp01(volume);
    ApplyVolume(id, *s);
}

void AudioSystem::SetLoop(AudioSourceId id, bool loop) {
    if (AudioSourceState* s = Find(id)) s->loop = loop;
}

void AudioSystem::SetIgnoreListenerVolume(AudioSourceId id, bool ignore) {
    AudioSourceState* s = Find(id);
    if (!s) return;
    s->ignoreListenerVolume = ignore;
    ApplyVolume(id, *s);
}

void AudioSystem::Play(AudioSourceId id) {
    AudioSourceState* s = Find(id);
    if (!s || !s->clip) return;
    // Stopping first makes a second Play restart the clip instead of adding another voice for the
    // same source.
    StopVoice(id);
    StartVoice(id, *s, Effective(*s));
    // Counts the request: StartVoice returns nothing, so a start the backend could not carry out
    // is counted too.
    ++playCounts_[s->clip->id];
}

void AudioSystem::Stop(AudioSourceId id) {
    if (Find(id)) StopVoice(id);
}

bool AudioSystem::IsPlaying(AudioSourceId id) const {
    return HasSource(id) && VoicePlaying(id);
}

void AudioSystem::StopAll() {
    // The hook runs while the table is being walked, so a backend must not create or destroy
    // sources from it.
    for (const auto& [id, _] : sources_) StopVoice(id);
}

void AudioSystem::SetListenerVolume(float volume) {
    listenerVolume_ = Clamp01(volume);
    for (const auto& [id, s] : sources_)
        if (!s.ignoreListenerVolume) ApplyVolume(id, s);
}

float AudioSystem::EffectiveVolume(AudioSourceId id) const {
    const AudioSourceState* s = GetState(id);
    return s ? Effective(*s) : 0.0f;
}

float AudioSystem::Effective(const AudioSourceState& state) const {
    // A source at 0.5 under a listener at 0.4 sounds at 0.2, or at 0.5 when it ignores the
    // listener.
    return state.ignoreListenerVolume ? state.volume : state.volume * listenerVolume_;
}

void AudioSystem::ApplyVolume(AudioSourceId id, const AudioSourceState& state) {
    SetVoiceVolume(id, Effective(state));
}

}  // namespace rc
