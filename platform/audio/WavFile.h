#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace rc {

/// What a WAV file's header says about its samples.
struct WavInfo {
    int format = 0;  // 1 = integer PCM, 3 = float
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    uint64_t dataOffset = 0;  // byte offset of the first sample
    uint64_t dataBytes = 0;   // bytes of sample data present in the file
    /// Number of sample frames (one sample per channel).
    uint64_t Frames() const;
    /// Length in seconds.
    double Duration() const;
};

/// Reading WAV headers and writing 16-bit PCM WAV files; plain C++, so tools can use it too.
class WavFile {
public:
    /// Parse the header of WAV bytes; a failure says why.
    static Result<WavInfo> Parse(std::span<const uint8_t> bytes);
    /// Read the header of a WAV file without loading its samples.
    static Result<WavInfo> ReadInfo(const std::filesystem::path& path);
    /// Encode 16-bit mono samples as a complete WAV file.
    static std::vector<uint8_t> EncodePcm16Mono(std::span<const int16_t> samples, int sampleRate);
    /// Write 16-bit mono samples as a WAV file; fails when it cannot be written.
    static Status WritePcm16Mono(const std::filesystem::path& path, std::span<const int16_t> samples,
                                 int sampleRate);
};

}  // namespace rc
