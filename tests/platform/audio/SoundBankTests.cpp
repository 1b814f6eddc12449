#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/audio/WavFile.h"
#include "tools/sfxgen/SoundBank.h"

namespace fs = std::filesystem;
using rc::SoundBank;

namespace {

TEST(SoundBankTest, EverySoundIsAValidShortUnclippedMonoWav) {
    const auto sounds = SoundBank::All();
    std::set<std::string> names;
    for (const auto& s : sounds) {
        SCOPED_TRACE(s.name);
        names.insert(s.name);
        const std::vector<int16_t> pcm = SoundBank::ToPcm16(s.samples);
        const std::vector<uint8_t> wav = rc::WavFile::EncodePcm16Mono(pcm, SoundBank::kSampleRate);
        const auto info = rc::WavFile::Parse(wav);
        ASSERT_TRUE(info) << info.error();
        EXPECT_EQ(info->format, 1);
        EXPECT_EQ(info->channels, 1);
        EXPECT_EQ(info->sampleRate, 44100);
        EXPECT_EQ(info->bitsPerSample, 16);
        EXPECT_EQ(info->Frames(), pcm.size());
        EXPECT_EQ(wav.size(), 44 + 2 * pcm.size());

        int peak = 0;
        for (int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LT(peak, 32000) << "headroom, no clipping";
        EXPECT_GT(peak, 6000) << "audible";
        if (s.loop) {
            EXPECT_NEAR(info->Duration(), 8.0, 0.01);
            // The loop point joins smoothly: the jump is no bigger than an ordinary step.
            int maxStep = 0;
            for (size_t i = 1; i < pcm.size(); ++i)
                maxStep = std::max(maxStep, std::abs(pcm[i] - pcm[i - 1]));
            EXPECT_LE(std::abs(pcm.front() - pcm.back()), maxStep);
        } else {
            EXPECT_LE(info->Duration(), 1.0);
            EXPECT_LT(std::abs(pcm.front()), 300) << "starts without a click";
            EXPECT_LT(std::abs(pcm.back()), 300) << "ends without a click";
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"pop", "collect", "explode", "spawn", "click", "draw", "music"}));
    EXPECT_EQ(SoundBank::Explode(), SoundBank::Explode()) << "every build writes the same files";
}

TEST(SoundBankTest, WriteAllProducesReadableFiles) {
    const fs::path dir = fs::temp_directory_path() / ("rollcup-sfx-" + std::to_string(::getpid())) / "sounds";
    ASSERT_TRUE(SoundBank::WriteAll(dir));
    for (const char* name : {"pop", "collect", "explode", "spawn", "click", "draw", "music"}) {
        const auto info = rc::WavFile::ReadInfo(dir / (std::string(name) + ".wav"));
        ASSERT_TRUE(info) << info.error();
        EXPECT_GT(info->Duration(), 0.02) << name;
    }
    const rc::Status failed = SoundBank::WriteAll("/proc/nonexistent/sounds");
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.error().empty());
    fs::remove_all(dir.parent_path());
}

}  // namespace
