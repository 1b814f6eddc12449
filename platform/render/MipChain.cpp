/*
 * Shrinks an image to its next mipmap level by averaging four source texels per channel.
 */
#include "platform/render/MipChain.h"

#include <algorithm>

namespace rc {

std::vector<uint8_t> MipChain::Halve(const uint8_t* pixels, int width, int height, int channels) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    std::vector<uint8_t> out(size_t(w) * size_t(h) * size_t(channels));
    for (int y = 0; y < h; ++y) {
        // The clamp matters for a side of 1 texel: both rows are then row 0, which is averaged
        // with itself instead of reading past the image.
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        const uint8_t* r0 = pixels + size_t(y0) * size_t(width) * size_t(channels);
        const uint8_t* r1 = pixels + size_t(y1) * size_t(width) * size_t(channels);
        uint8_t* dst = out.data() + size_t(y) * size_t(w) * size_t(channels);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, width - 1) * channels,
                      x1 = std::min(2 * x + 1, width - 1) * channels;
            // Adding 2 rounds to nearest: 0, 0, 1 and 1 sum to 2 and give 1, not 0.
            for (int c = 0; c < channels; ++c)
                dst[x * channels + c] = uint8_t((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
        }
    }
    return out;
}

}  // namespace rc
