/*
 * Exercises the silent audio backend, the SDL_mixer backend and the WAV parser against clips
 * generated on the spot. The silent backend has no device, so time advances solely through Update,
 * which makes clip endings exact to check. The mixer tests ask SDL for its dummy driver and read
 * channel volumes back from SDL_mixer itself. Both backends look clips up by id under a sounds
 * folder in a scratch directory, so a test writes its WAV files before requesting them, and
 * reports of bad clips are read from a shared log.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "platform/audio/NullAudio.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;
using rc::AudioSourceState;
using rc::Log;

namespace {

// Gives a test its own scratch directory and log. Backends are locals of the test body, so they
// are gone before TearDown deletes the files and before the log is destroyed.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter separates tests run in one process and the process id separates test
        // processes running side by side, so neither can delete the other's clips.
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("rollcup-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids get recycled, so a run that died before TearDown may have left a directory
        // of this name behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sounds");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // A quiet sine clip of the given length in sounds/<id>.wav.
    void WriteClip(const std::string& id, double seconds) const {
        // The fraction of a sample is cut off: 0.25 s gives 11025 samples.
        std::vector<int16_t> s(static_cast<size_t>(seconds * 44100));
        // A step of 0.05 radians per sample at 44100 Hz is a tone of about 351 Hz, at under a
        // tenth of full scale.
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(3000 * std::sin(i * 0.05));
        // A fatal assertion returns from this helper alone; the calling test is marked failed but
        // carries on without the clip.
        ASSERT_TRUE(rc::WavFile::WritePcm16Mono(dir_ / "sounds" / (id + ".wav"), s, 44100));
    }

    Log log_{Log::kEchoNothing};
    fs::path dir_;
};

TEST_F(AudioTest, NullSourcePlaysForItsClipLengthOfUpdateTime) {
    rc::NullAudio audio(log_);
    const auto clip = audio.AddClip("pop", 1.0f);
    const auto once = audio.CreateSource({clip});
    const auto loop = audio.CreateSource({clip, 1.0f, /*loop=*/true});

    EXPECT_FALSE(audio.IsPlaying(once));
    audio.Play(once);
    audio.Play(loop);
    for (int i = 0; i < 9; ++i) audio.Update(0.1f);
    EXPECT_TRUE(audio.IsPlaying(once)) << "0.9 s into a 1 s clip";
    audio.Update(0.1f);
    EXPECT_FALSE(audio.IsPlaying(once)) << "ten steps of 0.1 s end a 1 s clip";
    // Thirty lengths of the clip in a single step: a loop has to survive an update far longer than
    // itself.
    audio.Update(30.0f);
    EXPECT_TRUE(audio.IsPlaying(loop));

    audio.Play(once);
    audio.Update(0.6f);
    audio.Play(once);  // restarts from the beginning
    // The two stretches add up to 1.2 s, beyond the 1 s clip, so the source can still be playing
    // only if the second Play reset its position.
    audio.Update(0.6f);
    EXPECT_TRUE(audio.IsPlaying(once));

    audio.Stop(loop);
    EXPECT_FALSE(audio.IsPlaying(loop));
    audio.DestroySource(once);
    EXPECT_FALSE(audio.IsPlaying(once));
    EXPECT_FALSE(audio.HasSource(once));
    // The destroyed source had a lower id than the loop, so handing that id out again would fail
    // this comparison.
    EXPECT_GT(audio.CreateSource(), loop) << "ids are never reused";
    // Starts are counted, not sources: three for the one-shot, including the restart, and one for
    // the loop.
    ASSERT_EQ(audio.Plays().size(), 4u);
    EXPECT_EQ(audio.Plays()[0].clip, "pop");

    const auto empty = audio.CreateSource();
    audio.Play(empty);  // no clip: nothing
    EXPECT_FALSE(audio.IsPlaying(empty));
    EXPECT_EQ(audio.Plays().size(), 4u);
}

TEST_F(AudioTest, NullAudioKeepsItsLatestStartsOnlyWhileCountingThemAll) {
    rc::NullAudio audio(log_);
    const rc::AudioClipPtr clips[] = {audio.AddClip("tick", 0.1f), audio.AddClip("pop", 0.1f)};
    const auto source = audio.CreateSource({clips[0]});
    const size_t starts = 10 * rc::NullAudio::kKeptPlays + 3;
    for (size_t i = 0; i < starts; ++i) {
        // Clip and volume both depend on i, so a kept record reveals which start it came from.
        audio.SetState(source, {clips[i % 2], 1.0f - 0.0001f * static_cast<float>(i)});
        audio.Play(source);
    }
    const auto& plays = audio.Plays();
    EXPECT_GE(plays.size(), rc::NullAudio::kKeptPlays);
    // The range between one and two times the limit leaves the backend free to trim in batches
    // instead of on every start.
    EXPECT_LE(plays.size(), 2 * rc::NullAudio::kKeptPlays) << "a long run keeps only its latest starts";
    // The kept ones are the latest, oldest first.
    for (size_t k = 0; k < plays.size(); ++k) {
        // Maps a kept position to its start number. With a limit of 10 there are 103 starts; if 15
        // are kept, position 0 is start 88 and position 14 is start 102.
        const size_t i = starts - plays.size() + k;
        EXPECT_EQ(plays[k].clip, i % 2 ? "pop" : "tick");
        EXPECT_FLOAT_EQ(plays[k].volume, 1.0f - 0.0001f * static_cast<float>(i));
    }
    // The totals must survive the trimming of the list above.
    EXPECT_EQ(audio.PlayCounts().at("pop") + audio.PlayCounts().at("tick"), static_cast<int>(starts));
}

TEST_F(AudioTest, ListenerVolumeScalesSourcesThatDoNotIgnoreIt) {
    rc::NullAudio audio(log_);
    const auto clip = audio.AddClip("music", 8.0f);
    const auto sfx = audio.CreateSource({clip, 0.5f});
    const auto music = audio.CreateSource({clip, 0.1f, true, /*ignoreListenerVolume=*/true});

    audio.SetListenerVolume(0.8f);
    EXPECT_FLOAT_EQ(audio.EffectiveVolume(sfx), 0.4f);
    EXPECT_FLOAT_EQ(audio.EffectiveVolume(music), 0.1f);
    audio.SetListenerVolume(0.0f);
    EXPECT_FLOAT_EQ(audio.EffectiveVolume(sfx), 0.0f);
    EXPECT_FLOAT_EQ(audio.EffectiveVolume(music), 0.1f);

    // Out-of-range volumes are clamped, not refused: 7 becomes 1 and -1 becomes 0.
    audio.SetListenerVolume(7.0f);
    audio.SetVolume(sfx, -1.0f);
    EXPECT_FLOAT_EQ(audio.ListenerVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio.GetState(sfx)->volume, 0.0f);
    EXPECT_EQ(audio.GetState(12345), nullptr);
}

TEST_F(AudioTest, ClipsLoadByIdFromTheSoundsFolderAndMissingOnesAreLogged) {
    WriteClip("beep", 0.25);
    std::ofstream(dir_ / "sounds" / "broken.wav") << "RIFF....garbage";
    rc::NullAudio audio(log_, dir_);

    const auto beep = audio.GetClip("beep");
    ASSERT_TRUE(beep);
    EXPECT_NEAR(beep->duration, 0.25f, 1e-4);
    EXPECT_EQ(audio.GetClip("beep"), beep) << "clips are shared";
    EXPECT_TRUE(log_.Lines().empty());

    struct Case {
        const char* id;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"nope", "missing clip file " + (dir_ / "sounds" / "nope.wav").string()},
        {"broken", (dir_ / "sounds" / "broken.wav").string()},
        {"../prefs", "bad clip id"},
        {"a/b", "bad clip id"},
        {"", "bad clip id"},
    };
    for (const Case& c : cases) {
        // Several cases expect the same text, so without clearing, an earlier case's message could
        // satisfy a later one.
        log_.Clear();
        EXPECT_EQ(audio.GetClip(c.id), nullptr) << c.id;
        EXPECT_TRUE(log_.Contains(c.logged))
            << c.id << ": " << (log_.Lines().empty() ? "" : log_.Lines()[0].text);
    }
}

TEST_F(AudioTest, WavHeadersAreParsedAcrossChunksAndBadOnesRejected) {
    const std::vector<int16_t> samples(4410, 100);
    std::vector<uint8_t> wav = rc::WavFile::EncodePcm16Mono(samples, 44100);
    auto info = rc::WavFile::Parse(wav);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Frames(), 4410u);
    EXPECT_DOUBLE_EQ(info->Duration(), 0.1);

    // An odd-sized chunk before "data" is padded to an even length.
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    std::vector<uint8_t> withList;
    for (size_t i = 0; i < wav.size(); ++i) {
        // Byte 36 is where the data chunk's header begins, after 12 bytes of RIFF header and 24 of
        // format chunk. The RIFF size field is left as encoded, so parsing may not depend on it.
        if (i == 36)
            for (uint8_t b : list) withList.push_back(b);
        withList.push_back(wav[i]);
    }
    info = rc::WavFile::Parse(withList);
    ASSERT_TRUE(info);
    // The samples started at 44 and the inserted chunk takes 12 bytes: 8 of header, 3 of content
    // and 1 of padding.
    EXPECT_EQ(info->dataOffset, 56u);
    EXPECT_EQ(info->Frames(), 4410u);

    // A file cut short plays what it holds.
    info = rc::WavFile::Parse(std::span(wav).first(44 + 1000));
    ASSERT_TRUE(info);
    // The header still promises 8820 bytes, but the 1000 present hold 500 two-byte frames.
    EXPECT_EQ(info->Frames(), 500u);

    std::vector<uint8_t> badFormat = wav;
    badFormat[20] = 2;  // ADPCM
    // Three ways to fail: a header that ends inside the format chunk, an unsupported encoding, and
    // bytes with no RIFF signature.
    for (const auto& bytes :
         {std::vector<uint8_t>(wav.begin(), wav.begin() + 30), badFormat, std::vector<uint8_t>(20, 'x')}) {
        const auto parsed = rc::WavFile::Parse(bytes);
        EXPECT_FALSE(parsed);
        EXPECT_FALSE(parsed.error().empty());
    }
}

TEST_F(AudioTest, SdlMixerSourcesTakeChannelsWithTheirEffectiveVolume) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    WriteClip("tone", 0.5);
    auto audio = rc::SdlMixerAudio::Open(log_, dir_, 4);
    ASSERT_TRUE(audio) << "the dummy audio driver always opens";

    const auto tone = audio->GetClip("tone");
    ASSERT_TRUE(tone);
    EXPECT_NEAR(tone->duration, 0.5f, 1e-3);
    EXPECT_EQ(audio->GetClip("missing"), nullptr);
    EXPECT_TRUE(log_.Contains("missing clip file"));

    // Looping, so nothing ends on its own while the test runs.
    const auto sfx = audio->CreateSource({tone, 0.5f, true});
    const auto music = audio->CreateSource({tone, 0.25f, true, true});
    audio->SetListenerVolume(0.8f);
    audio->Play(sfx);
    audio->Play(music);
    const int sfxCh = audio->ChannelOf(sfx), musicCh = audio->ChannelOf(music);
    ASSERT_GE(sfxCh, 0);
    ASSERT_GE(musicCh, 0);
    EXPECT_NE(sfxCh, musicCh);
    // Passing -1 makes Mix_Volume report the volume without changing it. The product is 51.2, and
    // the fraction is dropped.
    EXPECT_EQ(Mix_Volume(sfxCh, -1), 51);  // 0.5 × 0.8 × 128
    EXPECT_EQ(Mix_Volume(musicCh, -1), 32);
    audio->SetListenerVolume(0.0f);
    EXPECT_EQ(Mix_Volume(sfxCh, -1), 0);
    EXPECT_EQ(Mix_Volume(musicCh, -1), 32);

    // More playing sources than channels: the mixer grows.
    std::vector<rc::AudioSourceId> many;
    // With the two sources above this makes twelve loops at once on a mixer opened with four
    // channels.
    for (int i = 0; i < 10; ++i) {
        many.push_back(audio->CreateSource({tone, 1.0f, true}));
        audio->Play(many.back());
    }
    for (auto id : many) EXPECT_TRUE(audio->IsPlaying(id));
    EXPECT_GE(audio->ChannelCount(), 12);

    audio->Stop(sfx);
    EXPECT_FALSE(audio->IsPlaying(sfx));
    audio->Update(0.016f);
    EXPECT_TRUE(audio->IsPlaying(music));
    audio->DestroySource(music);
    EXPECT_FALSE(audio->IsPlaying(music));
}

}  // namespace

namespace {

// The device opens after the first frame: what was started before must sound once it is open.
TEST_F(AudioTest, SdlMixerOpenedLateStartsTheSourcesStillSounding) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    WriteClip("tone", 0.5);
    WriteClip("music", 2.0);
    // No device yet, so sources exist and keep time but hold no channel, which ChannelOf reports
    // as -1.
    auto audio = rc::SdlMixerAudio::CreateClosed(log_, dir_, 4);
    ASSERT_FALSE(audio->DeviceOpen());

    const auto tone = audio->GetClip("tone");
    ASSERT_TRUE(tone);
    EXPECT_NEAR(tone->duration, 0.5f, 1e-3) << "the length comes from the header while closed";
    const auto music = audio->CreateSource({audio->GetClip("music"), 0.5f, true, true});
    const auto ended = audio->CreateSource({tone});
    const auto stopped = audio->CreateSource({tone, 1.0f, true});
    const auto quieter = audio->CreateSource({tone, 1.0f, true});
    for (auto id : {music, ended, stopped, quieter}) audio->Play(id);
    for (auto id : {music, ended, stopped, quieter}) EXPECT_TRUE(audio->IsPlaying(id));
    audio->Stop(stopped);
    audio->SetVolume(quieter, 0.25f);
    // Six steps make 0.6 s, enough to end the 0.5 s one-shot while the looping sources go on.
    for (int i = 0; i < 6; ++i) audio->Update(0.1f);
    EXPECT_FALSE(audio->IsPlaying(ended)) << "a one-shot keeps clip time while the device is closed";
    EXPECT_TRUE(audio->IsPlaying(music));
    EXPECT_EQ(audio->ChannelOf(music), -1);

    ASSERT_TRUE(audio->OpenDevice()) << "the dummy audio driver always opens";
    ASSERT_TRUE(audio->DeviceOpen());
    const int musicCh = audio->ChannelOf(music), quieterCh = audio->ChannelOf(quieter);
    ASSERT_GE(musicCh, 0) << "music started before the device opened plays on it";
    ASSERT_GE(quieterCh, 0);
    // Half of SDL_mixer's full volume of 128; this source ignores the listener volume.
    EXPECT_EQ(Mix_Volume(musicCh, -1), 64);
    EXPECT_EQ(Mix_Volume(quieterCh, -1), 32) << "a volume set while closed is kept";
    // Opening the device must not revive a source that was stopped or ran out while it was closed.
    EXPECT_EQ(audio->ChannelOf(stopped), -1);
    EXPECT_EQ(audio->ChannelOf(ended), -1);

    // Clips asked for after the opening decode at once.
    const auto late = audio->CreateSource({audio->GetClip("tone"), 1.0f, true});
    audio->Play(late);
    EXPECT_GE(audio->ChannelOf(late), 0);
    EXPECT_TRUE(audio->OpenDevice()) << "opening twice is harmless";
}

}  // namespace
