/*
 * Keeps the music, effects and vibration settings in step with the stored preferences, the sound
 * and haptics systems and the switch images. Start loads the three values, writing defaults for
 * missing volumes, and applies them. Each toggle then changes its member, stores it and calls the
 * matching Apply method, which reads only the member.
 */
#include "game/settings/SettingsManager.h"

#include <algorithm>
#include <limits>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/feedback/Haptics.h"
#include "platform/prefs/PrefStore.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeBuilder.h"
#include "platform/ui/UiImage.h"

namespace rc {

namespace {
// Each switch shows one of two looks: [0] off, [1] on.
void CheckTwoSprites(const ComponentSpec& spec, ParseContext& ctx, const char* field) {
    const auto* sprites = spec.Find<std::vector<std::string>>(field);
    // A field that is not given passes; only a list of the wrong length is an error.
    if (!sprites) return;
    if (sprites->size() != 2) {
        PointerScope s(ctx, std::string(field));
        ctx.Fail("expected two sprite ids (off, on), got " + std::to_string(sprites->size()));
    }
}
}  // namespace

RC_REGISTER(SettingsManager, "SettingsManager") {
    t.Field("Musics", &SettingsManager::Musics)
        .Field("MusicToggleBtnImg", &SettingsManager::MusicToggleBtnImg)
        .Field("SFXToggleBtnImg", &SettingsManager::SFXToggleBtnImg)
        .Field("VibrateToggleBtnImg", &SettingsManager::VibrateToggleBtnImg)
        .Field("MusicSprites", &SettingsManager::MusicSprites)
        .Field("SFXSprites", &SettingsManager::SFXSprites)
        .Field("VibrateSprites", &SettingsManager::VibrateSprites)
        .Check([](const ComponentSpec& spec, ParseContext& ctx) {
            for (const char* f : {"MusicSprites", "SFXSprites", "VibrateSprites"})
                CheckTwoSprites(spec, ctx, f);
        })
        .Op("ToggleMusic", &SettingsManager::ToggleMusic)
        .Op("ToggleSFX", &SettingsManager::ToggleSFX)
        .Op("ToggleVibrate", &SettingsManager::ToggleVibrate)
        .Op("MuteMusicVolume", &SettingsManager::MuteMusicVolume)
        .Op("ApplyMusicVolume", &SettingsManager::ApplyMusicVolume);
}

// Anything below the smallest normal float counts as off, which covers the exact 0 written by the
// toggles.
bool SettingsManager::IsOff(float volume) {
    return volume < std::numeric_limits<float>::min();
}

void SettingsManager::Start() {
    // Effects are switched through the listener's volume, so without this turning them off would
    // silence the music too.
    for (const Ref<AudioSource>& m : Musics)
        if (m) m->SetIgnoreListenerVolume(true);
    PrefStore& prefs = Require<PrefStore>();
    if (prefs.HasKey(MusicVolumeKey)) {
        // A stored value outside the range is pulled back in: -1 loads as 0, which shows as off.
        MusicVolume = std::clamp(prefs.GetFloat(MusicVolumeKey, MaxMusicVolume), 0.0f, MaxMusicVolume);
    } else {
        MusicVolume = MaxMusicVolume;
        prefs.SetFloat(MusicVolumeKey, MusicVolume);
    }
    if (prefs.HasKey(SFXVolumeKey)) {
        SFXVolume = std::clamp(prefs.GetFloat(SFXVolumeKey, MaxSFXVolume), 0.0f, MaxSFXVolume);
    } else {
        SFXVolume = MaxSFXVolume;
        prefs.SetFloat(SFXVolumeKey, SFXVolume);
    }
    Vibrate = prefs.HasKey(VibrateKey) ? prefs.GetInt(VibrateKey, 1) != 0 : true;
    ApplyMusicVolume();
    ApplySFXVolume();
    // Passing true keeps the game from pulsing at every launch.
    ApplyVibrate(true);
}

void SettingsManager::ShowState(const Ref<UiImage>& img, const std::vector<std::string>& sprites, bool on) {
    // Guards the index below; a missing image or a short list leaves the switch as it is.
    if (!img || sprites.size() < 2) return;
    img->SetSprite(sprites[on ? 1 : 0]);
}

void SettingsManager::ApplyMusicVolume() {
    ShowState(MusicToggleBtnImg, MusicSprites, !IsOff(MusicVolume));
    for (const Ref<AudioSource>& m : Musics)
        if (m) m->SetVolume(MusicVolume);
}

// Silences the sources alone. MusicVolume, the stored value and the switch stay unchanged, so
// ApplyMusicVolume brings the music back as it was set.
void SettingsManager::MuteMusicVolume() {
    for (const Ref<AudioSource>& m : Musics)
        if (m) m->SetVolume(0.0f);
}

void SettingsManager::ApplySFXVolume() {
    ShowState(SFXToggleBtnImg, SFXSprites, !IsOff(SFXVolume));
    Require<AudioSystem>().SetListenerVolume(SFXVolume);
}

void SettingsManager::ApplyVibrate(bool isStartUp) {
    Haptics& haptics = Require<Haptics>();
    // Set before the pulse below, which would otherwise be requested while haptics are still off.
    haptics.SetEnabled(Vibrate);
    ShowState(VibrateToggleBtnImg, VibrateSprites, Vibrate);
    // The selection pulse never falls back to a gamepad's rumble.
    if (Vibrate && !isStartUp) haptics.Play(HapticType::Selection, /*allowGamepad=*/false);
}

void SettingsManager::ToggleMusic() {
    // Goes between 0 and the maximum only: a stored in-between volume turns to 0 first, then to
    // the maximum, and is not remembered.
    MusicVolume = IsOff(MusicVolume) ? MaxMusicVolume : 0.0f;
    Require<PrefStore>().SetFloat(MusicVolumeKey, MusicVolume);
    ApplyMusicVolume();
}

void SettingsManager::ToggleSFX() {
    SFXVolume = IsOff(SFXVolume) ? MaxSFXVolume : 0.0f;
    Require<PrefStore>().SetFloat(SFXVolumeKey, SFXVolume);
    ApplySFXVolume();
}

void SettingsManager::ToggleVibrate() {
    Vibrate = !Vibrate;
    // Stored as 1 or 0, matching the != 0 test in Start.
    Require<PrefStore>().SetInt(VibrateKey, Vibrate ? 1 : 0);
    ApplyVibrate(false);
}

}  // namespace rc
