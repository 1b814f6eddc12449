/*
 * Checks the generated sound effects and music as finished WAV data. Every sound is synthesized
 * once, converted to 16-bit samples, encoded and parsed again, then measured for length, loudness,
 * offset and clicks at its ends. The music is also compared with itself at a distance to show that
 * it is not a short piece repeated. The last test writes the files to disk and reads their headers
 * back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/audio/WavFile.h"
#include "tools/sfxgen/SoundBank.h"

namespace fs = std::filesystem;
using rc::SoundBank;

namespace {

// The synthesis takes a moment (half a minute of music): made once for all tests.
const std::vector<SoundBank::Sound>& Sounds() {
    static const std::vector<SoundBank::Sound> all = SoundBank::All();
    return all;
}

// An unknown name gives a static empty list, so the returned reference stays valid. Callers must
// check for empty, or their loops would pass without testing anything.
const std::vector<float>& Samples(const std::string& name) {
    for (const auto& s : Sounds())
        if (s.name == name) return s.samples;
    static const std::vector<float> none;
    return none;
}

// Largest sample-to-sample step of a stretch of samples.
int MaxStep(const std::vector<int16_t>& pcm, size_t from, size_t to) {
    // Looks at samples from "from" up to but not including "to", and at no step into the stretch
    // from outside. The subtraction is done in int, so even a full-scale jump of 65535 fits.
    int step = 0;
    for (size_t i = from + 1; i < to; ++i) step = std::max(step, std::abs(pcm[i] - pcm[i - 1]));
    return step;
}

TEST(SoundBankTest, EverySoundIsAValidCleanMonoWavOfItsLength) {
    // Shortest and longest length of each sound, in seconds.
    const std::map<std::string, std::pair<double, double>> lengths = {
        {"coin_collect", {0.1, 0.6}}, {"coin_consume", {0.1, 0.6}}, {"collect", {0.1, 0.5}},
        {"confetti_pop", {0.1, 0.5}}, {"explode", {0.2, 1.0}},      {"spawn", {0.02, 0.2}},
        {"click", {0.02, 0.2}},       {"draw", {0.02, 0.2}},        {"music", {30.0, 40.0}}};
    std::set<std::string> names;
    for (const auto& s : Sounds()) {
        SCOPED_TRACE(s.name);
        names.insert(s.name);
        // Stops here for an unlisted sound, since lengths.at below would throw. The comparison of
        // names at the end catches the reverse, a listed sound that is not made.
        ASSERT_TRUE(lengths.count(s.name));
        const std::vector<int16_t> pcm = SoundBank::ToPcm16(s.samples);
        const std::vector<uint8_t> wav = rc::WavFile::EncodePcm16Mono(pcm, SoundBank::kSampleRate);
        const auto info = rc::WavFile::Parse(wav);
        ASSERT_TRUE(info) << info.error();
        EXPECT_EQ(info->format, 1);
        EXPECT_EQ(info->channels, 1);
        EXPECT_EQ(info->sampleRate, 44100);
        EXPECT_EQ(info->bitsPerSample, 16);
        EXPECT_EQ(info->Frames(), pcm.size());
        EXPECT_GE(info->Duration(), lengths.at(s.name).first);
        EXPECT_LE(info->Duration(), lengths.at(s.name).second);

        int peak = 0;
        double sum = 0.0;
        for (int16_t v : pcm) {
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            sum += v;
        }
        // 26000 of 32767 is about -2.0 dB.
        EXPECT_LE(peak, 26000) << "at least 2 dB of headroom below full scale";
        EXPECT_GT(peak, 6000) << "audible";
        EXPECT_LT(std::abs(sum / static_cast<double>(pcm.size())), 30.0) << "no DC offset";
        if (s.loop) {
            // The loop point joins smoothly: the jump from the last sample to the first is no bigger
            // than the steps on either side of it.
            const size_t n = pcm.size(), w = 2000;
            // 2000 samples are about 45 ms at each end. The check that some step is above zero
            // keeps two silent ends from passing as a smooth join.
            const int around = std::max(MaxStep(pcm, 0, w), MaxStep(pcm, n - w, n));
            EXPECT_LE(std::abs(pcm.front() - pcm.back()), around);
            EXPECT_GT(around, 0);
        } else {
            EXPECT_LT(std::abs(pcm.front()), 300) << "starts without a click";
            EXPECT_LT(std::abs(pcm.back()), 300) << "ends without a click";
        }
    }
    std::set<std::string> expected;
    for (const auto& [name, _] : lengths) expected.insert(name);
    EXPECT_EQ(names, expected);
    // Two separate syntheses must agree in every sample, so nothing may depend on the clock or on
    // an unseeded random source.
    EXPECT_EQ(SoundBank::CoinCollect(), SoundBank::CoinCollect()) << "every build writes the same files";
}

TEST(SoundBankTest, MusicDoesNotRepeatWithinItsLoop) {
    // A loop built from a shorter repeating piece would match itself a whole number of bars apart.
    const std::vector<float>& m = Samples("music");
    ASSERT_FALSE(m.empty());
    // A bar is 2 s, so the shifts are 8 s and 16 s. With at least 30 s of music, 14 s or more
    // still overlap.
    const size_t bar = 2 * SoundBank::kSampleRate;
    for (size_t shift : {4 * bar, 8 * bar}) {
        double diff = 0.0, energy = 0.0;
        // Every seventh sample is enough and saves time. An exact repeat would give a difference
        // of 0; the music must differ by more than 0.3 of its own summed level.
        for (size_t i = 0; i + shift < m.size(); i += 7) {
            diff += std::abs(m[i] - m[i + shift]);
            energy += std::abs(m[i]);
        }
        EXPECT_GT(diff, 0.3 * energy) << "shift of " << shift / bar << " bars";
    }
}

TEST(SoundBankTest, WriteAllProducesReadableFiles) {
    const fs::path dir = fs::temp_directory_path() / ("rollcup-sfx-" + std::to_string(::getpid())) / "sounds";
    ASSERT_TRUE(SoundBank::WriteAll(dir));
    for (const char* name : {"coin_collect", "coin_consume", "collect", "confetti_pop", "music"}) {
        const auto info = rc::WavFile::ReadInfo(dir / (std::string(name) + ".wav"));
        ASSERT_TRUE(info) << info.error();
        // Spawn, click and draw may be as short as 0.02 s, so they are not held to this limit.
        EXPECT_GT(info->Duration(), 0.1) << name;
    }
    // No folder can be made under /proc, so this must come back as a failed Status with a text.
    const rc::Status failed = SoundBank::WriteAll("/proc/nonexistent/sounds");
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.error().empty());
    fs::remove_all(dir.parent_path());
}

}  // namespace
