/*
 * Checks that an AudioSource component passes its object's state on to the audio backend:
 * activation, clip, volume and destruction. The engine runs on the silent NullAudio, whose clips
 * are plain names with lengths and whose log of plays can be read back. Clip time is stepped by
 * hand with audio.Update, and the play counts at the end sum up every step before them, so adding
 * a play anywhere changes the last expectation.
 */
#include <gtest/gtest.h>

#include "platform/app/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudio.h"

namespace rc {
namespace {

TEST(AudioSourceComponent, FollowsItsObjectAndCountsPlaysPerClip) {
    Engine engine(EngineOptions{});
    // The cast is unchecked: it holds only while default EngineOptions give the engine a
    // NullAudio.
    auto& audio = static_cast<NullAudio&>(engine.Audio());
    audio.AddClip("music", 30.0f);
    audio.AddClip("pop", 0.2f);
    Scene& scene = engine.GetScene();

    // Made inactive, as data would make it: playing on awake waits for the object.
    SceneObject* musicObj = scene.CreateObject("Music");
    musicObj->SetActive(false);
    auto* music = musicObj->AddComponent<AudioSource>();
    music->Clip = "music";
    music->Loop = true;
    music->PlayOnAwake = true;
    music->Volume = 0.5f;
    EXPECT_FALSE(music->IsPlaying());
    musicObj->SetActive(true);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FLOAT_EQ(audio.EffectiveVolume(music->SourceId()), 0.5f);
    audio.Update(60.0f);
    EXPECT_TRUE(music->IsPlaying()) << "looping";
    musicObj->SetActive(false);
    EXPECT_FALSE(music->IsPlaying()) << "an inactive object is silent";
    musicObj->SetActive(true);
    EXPECT_TRUE(music->IsPlaying()) << "and plays again when it comes back";

    auto* pop = scene.CreateObject("Pop")->AddComponent<AudioSource>();
    pop->Clip = "pop";
    EXPECT_FALSE(pop->IsPlaying()) << "no play on awake";
    pop->Play();
    pop->Play();
    EXPECT_TRUE(pop->IsPlaying());
    // 0.25 s is past the 0.2 s clip, so the one-shot has ended.
    audio.Update(0.25f);
    EXPECT_FALSE(pop->IsPlaying());
    pop->Clip = "music";
    pop->Play();
    EXPECT_EQ(audio.Plays().back().clip, "music") << "a changed clip is taken on the next play";

    // Sound effects follow the listener, unless told to ignore it.
    audio.SetListenerVolume(0.5f);
    // 2.0 is clamped to 1.0, which the listener then halves: 1.0 × 0.5 = 0.5.
    pop->SetVolume(2.0f);
    EXPECT_FLOAT_EQ(pop->GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio.EffectiveVolume(pop->SourceId()), 0.5f);
    pop->SetIgnoreListenerVolume(true);
    EXPECT_FLOAT_EQ(audio.EffectiveVolume(pop->SourceId()), 1.0f);

    // The id is copied first, because the component must not be touched once its object is
    // destroyed.
    const AudioSourceId id = pop->SourceId();
    scene.Destroy(&pop->GameObject());
    engine.Frame(1.0f / 60.0f);
    EXPECT_FALSE(audio.HasSource(id)) << "destroying the object frees its source";

    // Music counts 3: two activations of its object and the replay through pop's source. Pop
    // counts 2, since a restart is a play too.
    EXPECT_EQ(audio.PlayCounts(), (std::map<std::string, int, std::less<>>{{"music", 3}, {"pop", 2}}));
}

}  // namespace
}  // namespace rc
