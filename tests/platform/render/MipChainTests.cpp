/*
 * Runs MipChain::Halve over a table of tiny images and compares the output size and bytes with
 * literal values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/MipChain.h"

namespace rc {
namespace {

struct HalveCase {
    const char* name;
    int width, height, channels;
    std::vector<uint8_t> pixels;
    int outWidth, outHeight;
    std::vector<uint8_t> want;
};

TEST(MipChain, EachTexelIsTheRoundedMeanOfItsBlock) {
    // The checker gives (0 + 255 + 255 + 0) / 4 = 127.5, which rounds up to 128. In the 4x2 case
    // the right block gives (100 + 200 + 100 + 200) / 4 = 150. A single row averages two texels,
    // as in (0 + 40) / 2 = 20.
    const HalveCase cases[] = {
        {"checker 2x2, one channel", 2, 2, 1, {0, 255, 255, 0}, 1, 1, {128}},
        {"4x2 keeps the blocks apart", 4, 2, 1, {0, 0, 100, 200, 0, 0, 100, 200}, 2, 1, {0, 150}},
        {"odd width: the last column pairs with itself", 3, 2, 1, {10, 20, 90, 30, 40, 90}, 1, 1, {25}},
        {"a single row halves across only", 4, 1, 1, {0, 40, 80, 120}, 2, 1, {20, 100}},
        {"1x1 stays", 1, 1, 1, {77}, 1, 1, {77}},
        {"channels stay apart", 2, 1, 4, {255, 0, 0, 255, 0, 0, 255, 0}, 1, 1, {128, 0, 128, 128}},
    };
    for (const HalveCase& c : cases) {
        const std::vector<uint8_t> got = MipChain::Halve(c.pixels.data(), c.width, c.height, c.channels);
        EXPECT_EQ(got.size(), size_t(c.outWidth * c.outHeight * c.channels)) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
    }
}

}  // namespace
}  // namespace rc
