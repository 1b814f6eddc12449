/*
 * Plays clips on SDL_mixer channels, and keeps clip time for started sources while the device is
 * closed. A clip's slot indexes both the file list and the decoded chunks: before opening, loading
 * records the path and takes the length from the header, and opening then decodes each recorded
 * file into its slot. A started source sits in the waiting map before opening and in the channel
 * map afterwards. Channels are reused, so a source counts as playing only while its channel still
 * names it as owner and the mixer reports that channel busy.
 */
#include "platform/audio/SdlMixerAudio.h"

#include <SDL.h>

#include <cmath>

#include "platform/audio/MixerLibrary.h"
#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"

namespace rc {
namespace {
constexpr int kMaxChannels = 64;

int MixVolume(float v) {
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}
}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::CreateClosed(Log& log, std::filesystem::path assetDir,
                                                           int channels) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SdlMixerAudio> audio(new SdlMixerAudio(log));
    audio->SetAssetDir(std::move(assetDir));
    // Clamped to 1..64: a request for 0 gives 1, one for 100 gives 64.
    audio->wantChannels_ = channels < 1 ? 1 : (channels > kMaxChannels ? kMaxChannels : channels);
    return audio;
}

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Open(Log& log, std::filesystem::path assetDir, int channels,
                                                   std::string* error) {
    auto audio = CreateClosed(log, std::move(assetDir), channels);
    std::string why;
    if (audio->OpenDevice(&why)) return audio;
    if (error)
        *error = why;
    else
        log.Error("audio: " + why);
    return nullptr;
}

bool SdlMixerAudio::OpenDevice(std::string* error) {
    if (open_) return true;
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::string why;
    mix_ = MixerLibrary::Get(&why);
    if (!mix_) return fail(why);
    // Starts the audio subsystem only if it is not running yet, and remembers that, so the
    // destructor shuts down only what was started here.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return fail(std::string("cannot start SDL audio: ") + SDL_GetError());
        ownsSubsystem_ = true;
    }
    if ((mix_->Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        log_.Warning(std::string("audio: no OGG support: ") + Mix_GetError());
    if (mix_->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        why = std::string("cannot open the audio device: ") + Mix_GetError();
        // Undoes the steps above in reverse, so a failed attempt holds nothing and OpenDevice can
        // be called again.
        mix_->Quit();
        if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
        return fail(why);
    }
    // Must be set before the waiting sources are started: StartVoice would otherwise put them back
    // into waiting_.
    open_ = true;
    Uint16 format = 0;
    int outChannels = 0;
    mix_->QuerySpec(&frequency_, &format, &outChannels);
    // Bytes for one sample on every output channel: 16-bit stereo gives 2 * (16 / 8) = 4.
    frameBytes_ = outChannels * (SDL_AUDIO_BITSIZE(format) / 8);
    owners_.assign(static_cast<size_t>(mix_->AllocateChannels(wantChannels_)), kNoAudioSource);
    log_.Info("audio: SDL_mixer open at " + std::to_string(frequency_) + " Hz, " +
              std::to_string(owners_.size()) + " channels");
    // Decode what was asked for while closed, then sound what is still playing.
    for (size_t slot = 0; slot < files_.size(); ++slot)
        if (Status loaded = LoadChunk(files_[slot], slot); !loaded)
            log_.Error("audio: cannot load clip file " + files_[slot].string() + ": " + loaded.error());
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& [id, v] : waiting) StartVoice(id, v.state, v.volume);
    return true;
}

SdlMixerAudio::~SdlMixerAudio() {
    if (!open_) return;
    // Channels read their samples from the chunks, so playback stops before the chunks are freed,
    // and the chunks go before the mixer closes.
    mix_->HaltChannel(-1);
    for (Mix_Chunk* c : chunks_)
        if (c) mix_->FreeChunk(c);
    mix_->CloseAudio();
    mix_->Quit();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Status SdlMixerAudio::LoadChunk(const std::filesystem::path& file, size_t slot) {
    // The final 1 makes the mixer close the file handle itself, whether or not decoding succeeds.
    Mix_Chunk* chunk = mix_->LoadWAV_RW(SDL_RWFromFile(file.c_str(), "rb"), 1);
    if (!chunk) return Fail(Mix_GetError());
    if (chunks_.size() <= slot) chunks_.resize(slot + 1, nullptr);
    chunks_[slot] = chunk;
    return {};
}

Status SdlMixerAudio::LoadClipFile(const std::filesystem::path& file, AudioClip& clip) {
    // The file is added to files_ only after a successful load, so a failed one uses up no slot
    // and the next file gets the same number.
    const size_t slot = files_.size();
    if (!open_) {
        // The header gives the length; the samples are decoded when the device opens.
        const auto info = WavFile::ReadInfo(file);
        if (!info) return Fail(info.error());
        clip.duration = static_cast<float>(info->Duration());
        clip.slot = static_cast<int>(slot);
        files_.push_back(file);
        return {};
    }
    if (Status loaded = LoadChunk(file, slot); !loaded) return loaded;
    files_.push_back(file);
    clip.slot = static_cast<int>(slot);
    Mix_Chunk* chunk = chunks_[slot];
    // Chunks hold samples already converted to the device format, so length follows from its rate:
    // at 44100 Hz and 4 bytes a frame, 88200 bytes last 0.5 seconds.
    const double bytesPerSecond = static_cast<double>(frequency_) * frameBytes_;
    clip.duration = bytesPerSecond > 0 ? static_cast<float>(chunk->alen / bytesPerSecond) : 0.0f;
    return {};
}

int SdlMixerAudio::FreeChannel() {
    for (size_t ch = 0; ch < owners_.size(); ++ch)
        if (mix_->Playing(static_cast<int>(ch)) == 0) return static_cast<int>(ch);
    if (owners_.size() >= static_cast<size_t>(kMaxChannels)) return -1;
    // All channels are busy, so ask for 8 more and return the first new one: with 16 in use, it
    // asks for 24 and returns 16. If the mixer grants no more, the result is -1.
    const size_t first = owners_.size();
    owners_.resize(static_cast<size_t>(mix_->AllocateChannels(static_cast<int>(first) + 8)), kNoAudioSource);
    return owners_.size() > first ? static_cast<int>(first) : -1;
}

void SdlMixerAudio::StartVoice(AudioSourceId id, const AudioSourceState& state, float volume) {
    if (!open_) {
        // A one-shot clip with practically no length is not recorded, so it counts as finished at
        // once.
        if (state.loop || state.clip->duration > 1e-6f) waiting_[id] = {state, volume, state.clip->duration};
        return;
    }
    // The chunk can be missing although the clip has a slot, because OpenDevice logs a failed
    // decode and carries on.
    if (state.clip->slot < 0 || state.clip->slot >= static_cast<int>(chunks_.size()) ||
        !chunks_[static_cast<size_t>(state.clip->slot)]) {
        log_.Error("audio: clip \"" + state.clip->id + "\" was not loaded by this audio system");
        return;
    }
    const int ch = FreeChannel();
    if (ch < 0) {
        log_.Warning("audio: all " + std::to_string(owners_.size()) + " channels busy; dropped \"" +
                     state.clip->id + "\"");
        return;
    }
    // Set before playing, so that the sound does not begin at the volume the channel's previous
    // source left behind.
    mix_->Volume(ch, MixVolume(volume));
    if (mix_->PlayChannelTimed(ch, chunks_[static_cast<size_t>(state.clip->slot)], state.loop ? -1 : 0, -1) <
        0) {
        log_.Error("audio: cannot play \"" + state.clip->id + "\": " + Mix_GetError());
        return;
    }
    // Recorded only once playback has started; ChannelOf needs both entries to agree.
    owners_[static_cast<size_t>(ch)] = id;
    channels_[id] = ch;
}

bool SdlMixerAudio::VoicePlaying(AudioSourceId id) const {
    return open_ ? ChannelOf(id) >= 0 : waiting_.count(id) != 0;
}

int SdlMixerAudio::ChannelOf(AudioSourceId id) const {
    auto it = channels_.find(id);
    if (it == channels_.end()) return -1;
    const int ch = it->second;
    // The channel may have finished and been taken by another source since.
    if (owners_[static_cast<size_t>(ch)] != id || mix_->Playing(ch) == 0) return -1;
    return ch;
}

void SdlMixerAudio::StopVoice(AudioSourceId id) {
    waiting_.erase(id);
    const int ch = ChannelOf(id);
    if (ch >= 0) mix_->HaltChannel(ch);
    if (ch >= 0) owners_[static_cast<size_t>(ch)] = kNoAudioSource;
    channels_.erase(id);
}

void SdlMixerAudio::SetVoiceVolume(AudioSourceId id, float volume) {
    // OpenDevice passes this stored volume to StartVoice, so changes made while closed still
    // apply.
    if (auto it = waiting_.find(id); it != waiting_.end()) it->second.volume = volume;
    const int ch = ChannelOf(id);
    if (ch >= 0) mix_->Volume(ch, MixVolume(volume));
}

void SdlMixerAudio::AdvanceVoices(float dt) {
    // Without a device a clip sounds for its length (a looping one until stopped).
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        WaitingVoice& v = it->second;
        if (!v.state.loop) v.remaining -= dt;
        if (!v.state.loop && v.remaining <= 1e-6)
            it = waiting_.erase(it);
        else
            ++it;
    }
    // The device plays on its own; forget the sources whose clips have ended.
    for (auto it = channels_.begin(); it != channels_.end();) {
        if (ChannelOf(it->first) < 0)
            it = channels_.erase(it);
        else
            ++it;
    }
}

}  // namespace rc
