#include "platform/audio/NullAudio.h"

#include "platform/audio/WavFile.h"

namespace rc {
namespace {
// Slack for summed frame steps (ten steps of 0.1 s add up to slightly under 1 s).
constexpr double kTimeSlack = 1e-6;
}  // namespace

NullAudio::NullAudio(Log& log, std::filesystem::path assetDir) : AudioSystem(log) {
    SetAssetDir(std::move(assetDir));
}

AudioClipPtr NullAudio::AddClip(const std::string& id, float durationSeconds) {
    AudioClip clip;
    clip.id = id;
    clip.duration = durationSeconds > 0.0f ? durationSeconds : 0.0f;
    return CacheClip(std::move(clip));
}

Status NullAudio::LoadClipFile(const std::filesystem::path& file, AudioClip& clip) {
    const auto info = WavFile::ReadInfo(file);
    if (!info) return Fail(info.error());
    clip.duration = static_cast<float>(info->Duration());
    return {};
}

void NullAudio::StartVoice(AudioSourceId id, const AudioSourceState& state, float volume) {
    // Dropped in halves, so that keeping the latest starts costs little per start.
    if (plays_.size() >= 2 * kKeptPlays) plays_.erase(plays_.begin(), plays_.end() - kKeptPlays);
    plays_.push_back({id, state.clip->id, volume});
    if (!state.loop && state.clip->duration <= kTimeSlack) return;  // an empty clip is over at once
    voices_[id] = {state.clip->duration, state.loop};
}

void NullAudio::AdvanceVoices(float dt) {
    if (dt <= 0.0f) return;
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        // A 0.5 s clip advanced by 0.25 twice goes to 0.25, then 0, and is erased on the second
        // step. Looping voices are not counted down and stay until StopVoice.
        if (!v.loop) v.remaining -= dt;
        if (!v.loop && v.remaining <= kTimeSlack)
            it = voices_.erase(it);
        else
            ++it;
    }
}

}  // namespace rc
