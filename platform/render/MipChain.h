#pragma once
#include <cstdint>
#include <vector>

namespace rc {

/// Mipmap levels worked out on the CPU: a box filter over each 2x2 block of the level above (edge texels
/// repeat on odd sizes). Uploading them level by level spares the GL driver its own mipmap pass, which a
/// software rasteriser runs through a freshly compiled blit shader on the first frame.
class MipChain {
public:
    /// The next level of a width x height image of 1 to 4 channels: max(1, size / 2) on each axis.
    static std::vector<uint8_t> Halve(const uint8_t* pixels, int width, int height, int channels);
};

}  // namespace rc
