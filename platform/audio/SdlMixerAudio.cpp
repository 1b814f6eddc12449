#include "platform/audio/SdlMixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "platform/core/Log.h"

namespace rc {
namespace {
constexpr int kMaxChannels = 64;

int MixVolume(float v) {
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}
}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Open(Log& log, std::filesystem::path assetDir, int channels,
                                                   std::string* error) {
    auto fail = [&log, error](const std::string& why) {
        if (error)
            *error = why;
        else
            log.Error("audio: " + why);
    };
    std::unique_ptr<SdlMixerAudio> audio(new SdlMixerAudio(log));
    audio->SetAssetDir(std::move(assetDir));
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            fail(std::string("cannot start SDL audio: ") + SDL_GetError());
            return nullptr;
        }
        audio->ownsSubsystem_ = true;
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        log.Warning(std::string("audio: no OGG support: ") + Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        fail(std::string("cannot open the audio device: ") + Mix_GetError());
        Mix_Quit();
        if (audio->ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio->ownsSubsystem_ = false;
        return nullptr;
    }
    Uint16 format = 0;
    int outChannels = 0;
    Mix_QuerySpec(&audio->frequency_, &format, &outChannels);
    audio->frameBytes_ = outChannels * (SDL_AUDIO_BITSIZE(format) / 8);
    const int n = channels < 1 ? 1 : (channels > kMaxChannels ? kMaxChannels : channels);
    audio->owners_.assign(static_cast<size_t>(Mix_AllocateChannels(n)), kNoAudioSource);
    log.Info("audio: SDL_mixer open at " + std::to_string(audio->frequency_) + " Hz, " +
             std::to_string(audio->owners_.size()) + " channels");
    return audio;
}

SdlMixerAudio::~SdlMixerAudio() {
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Status SdlMixerAudio::LoadClipFile(const std::filesystem::path& file, AudioClip& clip) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) return Fail(Mix_GetError());
    clip.slot = static_cast<int>(chunks_.size());
    chunks_.push_back(chunk);
    const double bytesPerSecond = static_cast<double>(frequency_) * frameBytes_;
    clip.duration = bytesPerSecond > 0 ? static_cast<float>(chunk->alen / bytesPerSecond) : 0.0f;
    return {};
}

int SdlMixerAudio::FreeChannel() {
    for (size_t ch = 0; ch < owners_.size(); ++ch)
        if (Mix_Playing(static_cast<int>(ch)) == 0) return static_cast<int>(ch);
    if (owners_.size() >= static_cast<size_t>(kMaxChannels)) return -1;
    const size_t first = owners_.size();
    owners_.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(first) + 8)), kNoAudioSource);
    return owners_.size() > first ? static_cast<int>(first) : -1;
}

void SdlMixerAudio::StartVoice(AudioSourceId id, const AudioSourceState& state, float volume) {
    if (state.clip->slot < 0 || state.clip->slot >= static_cast<int>(chunks_.size())) {
        log_.Error("audio: clip \"" + state.clip->id + "\" was not loaded by this audio system");
        return;
    }
    const int ch = FreeChannel();
    if (ch < 0) {
        log_.Warning("audio: all " + std::to_string(owners_.size()) + " channels busy; dropped \"" +
                     state.clip->id + "\"");
        return;
    }
    Mix_Volume(ch, MixVolume(volume));
    if (Mix_PlayChannel(ch, chunks_[static_cast<size_t>(state.clip->slot)], state.loop ? -1 : 0) < 0) {
        log_.Error("audio: cannot play \"" + state.clip->id + "\": " + Mix_GetError());
        return;
    }
    owners_[static_cast<size_t>(ch)] = id;
    channels_[id] = ch;
}

int SdlMixerAudio::ChannelOf(AudioSourceId id) const {
    auto it = channels_.find(id);
    if (it == channels_.end()) return -1;
    const int ch = it->second;
    // The channel may have finished and been taken by another source since.
    if (owners_[static_cast<size_t>(ch)] != id || Mix_Playing(ch) == 0) return -1;
    return ch;
}

void SdlMixerAudio::StopVoice(AudioSourceId id) {
    const int ch = ChannelOf(id);
    if (ch >= 0) Mix_HaltChannel(ch);
    if (ch >= 0) owners_[static_cast<size_t>(ch)] = kNoAudioSource;
    channels_.erase(id);
}

void SdlMixerAudio::SetVoiceVolume(AudioSourceId id, float volume) {
    const int ch = ChannelOf(id);
    if (ch >= 0) Mix_Volume(ch, MixVolume(volume));
}

void SdlMixerAudio::AdvanceVoices(float) {
    // The device plays on its own; forget the sources whose clips have ended.
    for (auto it = channels_.begin(); it != channels_.end();) {
        if (ChannelOf(it->first) < 0)
            it = channels_.erase(it);
        else
            ++it;
    }
}

}  // namespace rc
