#pragma once
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"

namespace rc {

class AudioSource;
class UiImage;

/// The player's three switches (music, sound effects, vibration): remembered in the preference
/// store, shown on the settings panel's toggle buttons and applied on the first frame. Music
/// plays on its own sources at their own volume, apart from the listener's master volume;
/// sound effects are governed by that master volume; vibration switches all haptics.
class SettingsManager : public Component {
    RC_COMPONENT(SettingsManager)
public:
    std::vector<Ref<AudioSource>> Musics;
    Ref<UiImage> MusicToggleBtnImg;
    Ref<UiImage> SFXToggleBtnImg;
    Ref<UiImage> VibrateToggleBtnImg;
    /// Two sprite ids each: [0] the off look, [1] the on look.
    std::vector<std::string> MusicSprites;
    std::vector<std::string> SFXSprites;
    std::vector<std::string> VibrateSprites;

    static constexpr const char* MusicVolumeKey = "music_volume";
    static constexpr const char* SFXVolumeKey = "sfx_volume";
    static constexpr const char* VibrateKey = "vibrate";
    static constexpr float MaxMusicVolume = 0.1f;
    static constexpr float MaxSFXVolume = 0.8f;

    float MusicVolume = MaxMusicVolume;
    float SFXVolume = MaxSFXVolume;
    bool Vibrate = true;

    /// Switch music between off and on, remembered.
    void ToggleMusic();
    /// Switch sound effects between off and on, remembered.
    void ToggleSFX();
    /// Switch vibration between off and on, remembered; switching it on confirms with a pulse.
    void ToggleVibrate();
    /// Silence the music for the moment, leaving the setting as it is.
    void MuteMusicVolume();
    /// Show and apply the music setting (undoes MuteMusicVolume).
    void ApplyMusicVolume();

    /// A volume below the smallest positive float counts as off.
    static bool IsOff(float volume);

    void Start() override;

private:
    void ApplySFXVolume();
    void ApplyVibrate(bool isStartUp);
    static void ShowState(const Ref<UiImage>& img, const std::vector<std::string>& sprites, bool on);
};

}  // namespace rc
