/*
 * Checks how stored music, sound-effect and vibration preferences become live volumes, haptics and
 * button sprites, and how the toggles write them back. Store fills a preference store in a
 * temporary directory, Launch then starts the game on that same directory and runs one frame, and
 * the tests read the result through the engine, so Store has to come first. The directory is the
 * only state that passes from one launch to the next, which is how the tests tell a remembered
 * switch from one that was merely set.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "game/GameTypes.h"
#include "game/settings/SettingsManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/feedback/Haptics.h"
#include "platform/prefs/PrefStore.h"
#include "platform/scene/AssetDB.h"
#include "platform/scene/DataError.h"
#include "platform/scene/Scene.h"
#include "platform/ui/UiImage.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

// The main scene's settings on a store prepared beforehand, after the first frame.
struct Launch {
    // Owns the engine and the scene; settings below points into that scene and is valid only as
    // long as ctx lives.
    std::unique_ptr<GameTestContext> ctx;
    SettingsManager* settings = nullptr;

    explicit Launch(const std::filesystem::path& userDir) {
        GameTestContext::Options o;
        o.userDir = userDir;
        ctx = std::make_unique<GameTestContext>(o);
        ctx->Step();
        settings = ctx->GetScene().FindObjectOfType<SettingsManager>(true);
    }
    // Only the first music source is looked at, so every music check in these tests speaks for
    // that one.
    AudioSource& Music() const { return *settings->Musics.at(0); }
    // Read separately from the listener volume, because the two switches must not affect each
    // other.
    float MusicVolume() const { return ctx->GetEngine().Audio().EffectiveVolume(Music().SourceId()); }
    float Listener() const { return ctx->GetEngine().Audio().ListenerVolume(); }
    bool HapticsOn() const { return ctx->GetEngine().GetHaptics().IsEnabled(); }
    PrefStore& Prefs() const { return ctx->GetEngine().Prefs(); }
    const std::string& Sprite(const Ref<UiImage>& img) const { return img->Sprite; }
    // Cast to int so that the count compares with plain literals without a signed/unsigned
    // mismatch.
    int Pulses() const { return static_cast<int>(ctx->Haptics().Pulses().size()); }
};

// An empty optional leaves its key out of the store, which is not the same as storing 0: a missing
// key takes the first-launch default, a 0 means switched off.
void Store(const std::filesystem::path& dir, std::optional<float> music, std::optional<float> sfx,
           std::optional<int> vibrate) {
    PrefStore prefs = PrefStore::Open(QuietLog(), dir);
    if (music) prefs.SetFloat(SettingsManager::MusicVolumeKey, *music);
    if (sfx) prefs.SetFloat(SettingsManager::SFXVolumeKey, *sfx);
    if (vibrate) prefs.SetInt(SettingsManager::VibrateKey, *vibrate);
    // Written out before the caller starts a game on the directory. A failed assertion leaves only
    // this function; the calling test carries on.
    ASSERT_TRUE(prefs.Save());
}

TEST(Settings, FirstLaunchSwitchesEverythingOnAndStoresBothVolumes) {
    TempDir dir;
    Launch l(dir.Path());
    ASSERT_NE(l.settings, nullptr);
    EXPECT_FLOAT_EQ(l.MusicVolume(), 0.1f);
    // This is why the music can measure 0.1 while the listener stands at 0.8: the listener volume
    // would otherwise scale it down.
    EXPECT_TRUE(l.Music().IgnoreListenerVolume);
    EXPECT_TRUE(l.Music().IsPlaying()) << "the music loop starts with the game";
    EXPECT_FLOAT_EQ(l.Listener(), 0.8f);
    EXPECT_TRUE(l.HapticsOn());
    // The fallback of -1 is no value the settings would store, so a key that was never written
    // fails here instead of passing for the default.
    EXPECT_FLOAT_EQ(l.Prefs().GetFloat("music_volume", -1.0f), 0.1f);
    EXPECT_FLOAT_EQ(l.Prefs().GetFloat("sfx_volume", -1.0f), 0.8f);
    EXPECT_FALSE(l.Prefs().HasKey("vibrate"));
    // Switching vibration on at launch is silent; only the toggle confirms with a pulse.
    EXPECT_EQ(l.Pulses(), 0);
    EXPECT_EQ(l.Sprite(l.settings->MusicToggleBtnImg), "ui/music");
    EXPECT_EQ(l.Sprite(l.settings->SFXToggleBtnImg), "ui/speaker");
    EXPECT_EQ(l.Sprite(l.settings->VibrateToggleBtnImg), "ui/vibrate");
}

TEST(Settings, StoredValuesAreClampedOnLoadAndLeftAsStored) {
    struct Case {
        float music, sfx;
        int vibrate;
        float musicVolume, listener;
        bool haptics;
        const char* musicSprite;
    };
    // Music is limited to 0..0.1 and effects to 0..0.8. Row one cuts music from 1.0 to 0.1; row
    // two lifts -1 to 0 and cuts 5 to 0.8; row three is within both ranges and passes unchanged,
    // and its vibrate value of 2 shows that a nonzero number other than 1 counts as on.
    const Case cases[] = {
        {1.0f, 0.8f, 1, 0.1f, 0.8f, true, "ui/music"},
        {-1.0f, 5.0f, 0, 0.0f, 0.8f, false, "ui/music_off"},
        {0.05f, 0.0f, 2, 0.05f, 0.0f, true, "ui/music"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("music " + std::to_string(c.music) + ", vibrate " + std::to_string(c.vibrate));
        // A new directory for each row, so that no preference of the row before is found.
        TempDir dir;
        Store(dir.Path(), c.music, c.sfx, c.vibrate);
        Launch l(dir.Path());
        EXPECT_FLOAT_EQ(l.MusicVolume(), c.musicVolume);
        EXPECT_FLOAT_EQ(l.Listener(), c.listener);
        EXPECT_EQ(l.HapticsOn(), c.haptics);
        // The sprite follows the clamped volume: -1 plays at 0 and therefore shows the off look.
        EXPECT_EQ(l.Sprite(l.settings->MusicToggleBtnImg), c.musicSprite);
        EXPECT_FLOAT_EQ(l.Prefs().GetFloat("music_volume"), c.music) << "not written back";
        EXPECT_FLOAT_EQ(l.Prefs().GetFloat("sfx_volume"), c.sfx);
    }
}

TEST(Settings, TogglesStoreTheirSwitchAndComeBackOnAtFullVolume) {
    TempDir dir;
    // Music starts at 0.05, on but below its maximum, so that switching back on can be told apart
    // from restoring the old value. The other two keys are absent, so both switches start on.
    Store(dir.Path(), 0.05f, std::nullopt, std::nullopt);
    Launch l(dir.Path());
    l.settings->ToggleMusic();
    EXPECT_FLOAT_EQ(l.Prefs().GetFloat("music_volume", -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(l.MusicVolume(), 0.0f);
    EXPECT_EQ(l.Sprite(l.settings->MusicToggleBtnImg), "ui/music_off");
    l.settings->ToggleMusic();
    EXPECT_FLOAT_EQ(l.Prefs().GetFloat("music_volume", -1.0f), 0.1f) << "back on at 0.1, not 0.05";
    EXPECT_FLOAT_EQ(l.MusicVolume(), 0.1f);

    l.settings->ToggleSFX();
    EXPECT_FLOAT_EQ(l.Prefs().GetFloat("sfx_volume", -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(l.Listener(), 0.0f);
    EXPECT_FLOAT_EQ(l.MusicVolume(), 0.1f) << "music ignores the sound-effect switch";
    EXPECT_EQ(l.Sprite(l.settings->SFXToggleBtnImg), "ui/speaker_off");
    l.settings->ToggleSFX();
    EXPECT_FLOAT_EQ(l.Prefs().GetFloat("sfx_volume", -1.0f), 0.8f);
    EXPECT_FLOAT_EQ(l.Listener(), 0.8f);

    // Off gives no pulse; back on confirms with exactly one selection pulse.
    l.settings->ToggleVibrate();
    EXPECT_EQ(l.Prefs().GetInt("vibrate", -1), 0);
    EXPECT_FALSE(l.HapticsOn());
    EXPECT_EQ(l.Pulses(), 0);
    EXPECT_EQ(l.Sprite(l.settings->VibrateToggleBtnImg), "ui/vibrate_off");
    l.settings->ToggleVibrate();
    EXPECT_EQ(l.Prefs().GetInt("vibrate", -1), 1);
    EXPECT_TRUE(l.HapticsOn());
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(l.Pulses(), 1);
    EXPECT_EQ(l.ctx->Haptics().Pulses()[0], HapticType::Selection);
}

TEST(Settings, MuteSilencesTheMusicUntilApplied) {
    TempDir dir;
    {
        Launch l(dir.Path());
        // Muting touches the playing source only. The setting stays at 0.1, which is what
        // ApplyMusicVolume brings back.
        l.settings->MuteMusicVolume();
        EXPECT_FLOAT_EQ(l.MusicVolume(), 0.0f);
        EXPECT_EQ(l.Sprite(l.settings->MusicToggleBtnImg), "ui/music") << "the setting is still on";
        l.settings->ApplyMusicVolume();
        EXPECT_FLOAT_EQ(l.MusicVolume(), 0.1f);
    }
    Launch l(dir.Path());
    // The toggle has to decide by the setting, not by what can be heard. Judged by the muted
    // volume of 0, it would take the music for off and store 0.1 instead of 0.
    l.settings->MuteMusicVolume();
    l.settings->ToggleMusic();
    EXPECT_FLOAT_EQ(l.Prefs().GetFloat("music_volume", -1.0f), 0.0f) << "the setting was on: now off";
    EXPECT_FLOAT_EQ(l.MusicVolume(), 0.0f);
}

TEST(Settings, SwitchesOffAreRememberedAcrossLaunches) {
    TempDir dir;
    {
        // This launch ends with its scope, before the second one opens the same directory. The
        // test saves nothing itself, so the three switches must reach the disk without its help.
        Launch first(dir.Path());
        first.settings->ToggleMusic();
        first.settings->ToggleSFX();
        first.settings->ToggleVibrate();
    }
    Launch second(dir.Path());
    EXPECT_FLOAT_EQ(second.MusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(second.Listener(), 0.0f);
    EXPECT_FALSE(second.HapticsOn());
    EXPECT_EQ(second.Sprite(second.settings->MusicToggleBtnImg), "ui/music_off");
    EXPECT_EQ(second.Sprite(second.settings->SFXToggleBtnImg), "ui/speaker_off");
    EXPECT_EQ(second.Sprite(second.settings->VibrateToggleBtnImg), "ui/vibrate_off");
    EXPECT_EQ(second.Pulses(), 0);
}

TEST(Settings, EachSwitchNeedsAnOffAndAnOnSprite) {
    // No game is started in this test, so the types are registered by hand before a template names
    // SettingsManager.
    RegisterGameTypes();
    TempDir dir;
    // An output file stream does not create missing directories.
    std::filesystem::create_directories(dir.Path() / "templates");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the asset database reads it. MusicSprites has its two entries, which leaves
    // VibrateSprites as the list to be rejected.
    std::ofstream(dir.Path() / "templates/S.json")
        << R"({"root": {"name": "S", "components": [{"type": "SettingsManager", "MusicSprites": ["a", "b"],)"
           R"( "VibrateSprites": ["ui/vibrate"]}]}})";
    AssetDB db(dir.Path());
    try {
        db.GetTemplate("templates/S");
        ADD_FAILURE() << "one sprite for two looks was accepted";
    } catch (const DataError& e) {
        // The pointer leads to the exact field, so whoever edits the data can find the short list.
        EXPECT_EQ(e.Pointer(), "/root/components/0/VibrateSprites");
        EXPECT_NE(e.Problem().find("two sprite ids"), std::string::npos) << e.Problem();
    }
}

}  // namespace
}  // namespace rc::test
