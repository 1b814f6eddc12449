/*
 * Reads the format and data position from WAV headers and encodes 16-bit mono samples as WAV
 * bytes. One chunk walker serves both memory and files: each caller hands it a read function and
 * the total size, so sample data is never read while parsing. The walker accepts the data chunk
 * only after a valid fmt chunk, which lets frame count and duration be derived from the result.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

namespace rc {
namespace {

uint32_t U32(const uint8_t* p) {
    // Little-endian, so bytes 44 AC 00 00 give 44100. The top byte is widened to unsigned first,
    // since shifting a value of 0x80 or more by 24 would overflow int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    // Lowest byte first, the reverse of U32.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

using ReadAt = std::function<bool(uint64_t offset, uint8_t* dst, size_t n)>;

// Walk the RIFF chunks up to "data", reading only headers through `read`.
Result<WavInfo> ParseChunks(const ReadAt& read, uint64_t size) {
    uint8_t head[12];
    // The size is tested first, so a short input is never read. The RIFF size field in bytes 4 to
    // 7 is ignored; bounds come from `size`.
    if (size < 12 || !read(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        return Fail("not a RIFF/WAVE file");
    }
    WavInfo info;
    bool haveFmt = false;
    uint64_t pos = 12;
    while (pos + 8 <= size) {
        uint8_t ch[8];
        if (!read(pos, ch, 8)) break;
        // Kept in 64 bits so that adding a length near 4 GB to the position cannot wrap.
        const uint64_t len = U32(ch + 4);
        const uint64_t body = pos + 8;
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (len < 16 || body + 16 > size || !read(body, fmt, 16)) {
                return Fail("fmt chunk is too short");
            }
            info.format = U16(fmt);
            info.channels = U16(fmt + 2);
            // A rate too large for int turns negative here and is refused by the range check
            // below.
            info.sampleRate = static_cast<int>(U32(fmt + 4));
            const int blockAlign = U16(fmt + 12);
            info.bitsPerSample = U16(fmt + 14);
            if (info.format == 0xFFFE)
                info.format = info.bitsPerSample == 32 ? 3 : 1;  // extensible: assume PCM/float
            const bool bitsOk = info.bitsPerSample == 8 || info.bitsPerSample == 16 ||
                                info.bitsPerSample == 24 || info.bitsPerSample == 32;
            // The block align must match the other fields: 16-bit stereo needs 2 * 16 / 8 = 4.
            if ((info.format != 1 && info.format != 3) || info.channels < 1 || info.channels > 8 ||
                info.sampleRate < 1 || info.sampleRate > 384000 || !bitsOk ||
                blockAlign != info.channels * info.bitsPerSample / 8) {
                return Fail("unsupported sample format");
            }
            haveFmt = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            if (!haveFmt) {
                return Fail("data chunk before fmt chunk");
            }
            info.dataOffset = body;
            // A chunk claiming 1000 bytes with only 600 left in the file yields 600.
            info.dataBytes = std::min<uint64_t>(len, size - body);  // a cut-off file plays what it holds
            return info;
        }
        // A chunk at 12 with length 5 has its body at 20 and one pad byte, so the next header is
        // at 26.
        pos = body + len + (len & 1);  // chunks are padded to even sizes
    }
    return Fail(haveFmt ? "no data chunk" : "no fmt chunk");
}

}  // namespace

uint64_t WavInfo::Frames() const {
    // Stays 0 for a default WavInfo, which then reports no frames instead of dividing by zero. A
    // partial last frame is dropped: 10 bytes at 4 per frame make 2 frames.
    const uint64_t frameBytes = static_cast<uint64_t>(channels) * (bitsPerSample / 8);
    return frameBytes ? dataBytes / frameBytes : 0;
}

double WavInfo::Duration() const {
    return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0;
}

Result<WavInfo> WavFile::Parse(std::span<const uint8_t> bytes) {
    return ParseChunks(
        [&](uint64_t off, uint8_t* dst, size_t n) {
            if (off + n > bytes.size()) return false;
            std::memcpy(dst, bytes.data() + off, n);
            return true;
        },
        bytes.size());
}

Result<WavInfo> WavFile::ReadInfo(const std::filesystem::path& path) {
    // Opened at the end so that tellg gives the file size; every read then seeks to its own
    // absolute offset.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in.is_open()) return Fail("cannot open " + path.string());
    const auto size = static_cast<uint64_t>(in.tellg());
    auto info = ParseChunks(
        [&](uint64_t off, uint8_t* dst, size_t n) {
            in.seekg(static_cast<std::streamoff>(off));
            in.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
            return static_cast<size_t>(in.gcount()) == n;
        },
        size);
    if (!info) return Fail(path.string() + ": " + info.error());
    return info;
}

std::vector<uint8_t> WavFile::EncodePcm16Mono(std::span<const int16_t> samples, int sampleRate) {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out the first 8 bytes of the 44-byte header: 3 samples make 6 data
    // bytes, 42 here and 50 in the whole file.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, 1);  // mono
    PutU32(out, static_cast<uint32_t>(sampleRate));
    PutU32(out, static_cast<uint32_t>(sampleRate) * 2);  // byte rate
    PutU16(out, 2);                                      // block align
    PutU16(out, 16);                                     // bits per sample
    PutTag(out, "data");
    PutU32(out, dataBytes);
    // The cast keeps the two's complement bits, so -2 is written as FE FF.
    for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
    return out;
}

Status WavFile::WritePcm16Mono(const std::filesystem::path& path, std::span<const int16_t> samples,
                               int sampleRate) {
    const std::vector<uint8_t> bytes = EncodePcm16Mono(samples, sampleRate);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also catches late write errors, as well as a
    // failed open.
    out.close();
    if (!out) return Fail("cannot write " + path.string());
    return {};
}

}  // namespace rc
