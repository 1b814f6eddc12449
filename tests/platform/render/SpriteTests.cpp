/*
 * Follows the UI sprites from drawing to quads: UiIcons generates an image per id, SpriteAtlas
 * packs these into one image and records their UV rectangles, and SpriteBatch turns a sprite and a
 * style into vertices. The icon tests look at pixels, the atlas test compares packed sprites with
 * freshly generated images, and the batch tests use hand-made sprites so that positions and UVs
 * can be worked out on paper.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/SpriteAtlas.h"
#include "platform/render/SpriteBatch.h"
#include "platform/render/UiIcons.h"

namespace rc {
namespace {

// Alpha of an icon image at icon coordinates ([-1, 1], y up).
int AlphaAt(const Image& img, float x, float y) {
    // Image rows run downwards while icon y runs up, hence the flip in py. In a 64-pixel image
    // (-0.62, 0.62) reads pixel (12, 12). Coordinates must stay below x = 1 and above y = -1,
    // since those edges map one past the last pixel.
    const int px = int((x + 1.0f) * 0.5f * float(img.Width()));
    const int py = int((1.0f - y) * 0.5f * float(img.Height()));
    return img.At(px, py).a;
}

TEST(UiIcons, EverySpriteIsDrawnAndDistinct) {
    std::vector<Image> images;
    for (std::string_view id : UiIcons::Ids()) {
        SCOPED_TRACE(std::string(id));
        Image img = UiIcons::Generate(id);
        ASSERT_FALSE(img.Empty());
        int solid = 0, clear = 0;
        // Pixels are four bytes with alpha last, so starting at 3 and stepping by 4 visits alpha
        // alone.
        for (size_t i = 3; i < img.Bytes().size(); i += 4) {
            solid += img.Bytes()[i] > 200;
            clear += img.Bytes()[i] == 0;
        }
        EXPECT_GT(solid, 0);
        if (id != "ui/white") {
            EXPECT_GT(clear, 0) << "shape leaves a transparent margin";
        }
        for (const Image& other : images)
            EXPECT_NE(img.Bytes(), other.Bytes()) << "two ids draw the same picture";
        images.push_back(std::move(img));
    }
    EXPECT_TRUE(UiIcons::Generate("ui/nope").Empty());
}

TEST(UiIcons, OffVariantsAddASlash) {
    for (const char* base : {"ui/music", "ui/speaker", "ui/vibrate"}) {
        SCOPED_TRACE(base);
        const Image on = UiIcons::Generate(base), off = UiIcons::Generate(std::string(base) + "_off");
        // This spot in the upper left is empty in the plain icon and covered by the slash in the
        // off variant, so one sample tells them apart.
        EXPECT_EQ(AlphaAt(on, -0.62f, 0.62f), 0);
        EXPECT_GT(AlphaAt(off, -0.62f, 0.62f), 200);
    }
}

TEST(SpriteAtlas, PacksWithoutOverlapAndExtractsTheSameImages) {
    auto atlas = SpriteAtlas::SharedUi();
    const auto& sprites = atlas->Sprites();
    ASSERT_EQ(sprites.size(), UiIcons::Ids().size());
    const glm::vec2 size(atlas->AtlasImage().Width(), atlas->AtlasImage().Height());
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Sprite& a = sprites[i];
        EXPECT_GE(a.uvMin.x, 0.0f);
        EXPECT_GE(a.uvMin.y, 0.0f);
        EXPECT_LE(a.uvMax.x, 1.0f);
        EXPECT_LE(a.uvMax.y, 1.0f);
        EXPECT_NEAR((a.uvMax.x - a.uvMin.x) * size.x, float(a.size.x), 1e-3f);
        for (size_t j = i + 1; j < sprites.size(); ++j) {
            const Sprite& b = sprites[j];
            // Two rectangles are disjoint when one ends before the other begins on at least one
            // axis. Shared edges count as apart.
            const bool apart = a.uvMax.x <= b.uvMin.x || b.uvMax.x <= a.uvMin.x || a.uvMax.y <= b.uvMin.y ||
                               b.uvMax.y <= a.uvMin.y;
            EXPECT_TRUE(apart) << a.id << " overlaps " << b.id;
        }
    }
    const Sprite* gear = atlas->Find("ui/gear");
    ASSERT_NE(gear, nullptr);
    EXPECT_EQ(atlas->Extract(*gear).Bytes(), UiIcons::Generate("ui/gear").Bytes());
    EXPECT_EQ(atlas->Find("ui/rounded")->border, glm::vec4(24));
    EXPECT_EQ(atlas->Find("missing"), nullptr);
}

TEST(SpriteBatch, NineSliceKeepsCornersAndShrinksWhenTooSmall) {
    Sprite s;
    s.size = {64, 64};
    s.uvMin = {0.5f, 0.25f};
    // The UV extents describe a 64x64 sprite in a 1024x256 atlas, so one texel is 1/1024 across
    // and 1/256 down.
    s.uvMax = {0.5f + 64.0f / 1024, 0.25f + 64.0f / 256};
    s.border = glm::vec4(24);
    SpriteStyle style;
    style.sliced = true;
    SpriteBatch batch;
    batch.AddSprite({100, 200, 300, 100}, s, style);
    ASSERT_EQ(batch.QuadCount(), 9u);
    // First quad: the bottom-left corner, 24x24 pixels showing the sprite's bottom-left 24x24 texels.
    const auto& v = batch.Vertices();
    EXPECT_EQ(v[0].position, glm::vec3(100, 200, 0));
    EXPECT_EQ(v[2].position, glm::vec3(124, 224, 0));
    EXPECT_FLOAT_EQ(v[0].uv.x, s.uvMin.x + 0.5f / 1024) << "half a texel inside the edge";
    EXPECT_FLOAT_EQ(v[0].uv.y, s.uvMax.y - 0.5f / 256) << "screen bottom is the image's last row";
    // Only the sprite's outer edge is inset by half a texel; the cut between corner and middle
    // sits at exactly 24 texels.
    EXPECT_FLOAT_EQ(v[2].uv.x, s.uvMin.x + 24.0f / 1024);
    EXPECT_FLOAT_EQ(v[2].uv.y, s.uvMax.y - 24.0f / 256);

    // A rect narrower than both borders: the corners share the width, nothing inverts.
    batch.Clear();
    style.borderScale = 2.0f;
    batch.AddSprite({0, 0, 60, 200}, s, style);
    // The two side columns use up the whole width, leaving nothing for the middle one. The strict
    // comparisons mean that a quad of zero width must not be emitted at all.
    for (size_t q = 0; q < batch.QuadCount(); ++q) {
        const auto* c = &batch.Vertices()[q * 4];
        EXPECT_GT(c[2].position.x, c[0].position.x);
        EXPECT_GT(c[2].position.y, c[0].position.y);
        EXPECT_LE(c[2].position.x, 60.0f);
    }
    // Each axis shrinks on its own. The scaled border is 24 * 2 = 48: across, 96 exceeds 60, so
    // each corner gets 30; upwards, 96 fits in 200 and the 48 stays.
    EXPECT_EQ(batch.Vertices()[2].position, glm::vec3(30, 48, 0));
}

TEST(SpriteBatch, RotationTurnsAroundTheCentre) {
    Sprite s;
    s.size = {8, 8};
    SpriteStyle style;
    style.rotation = 1.5707963f;
    SpriteBatch batch;
    // Relative to the centre the first corner is (-20, -10); a quarter turn maps (x, y) to (-y,
    // x), giving (10, -20).
    batch.AddSprite({0, 0, 40, 20}, s, style);
    ASSERT_EQ(batch.QuadCount(), 1u);
    // Bottom-left (0, 0) turns a quarter counter-clockwise around (20, 10) to (30, -10).
    EXPECT_NEAR(batch.Vertices()[0].position.x, 30.0f, 1e-4f);
    EXPECT_NEAR(batch.Vertices()[0].position.y, -10.0f, 1e-4f);
}

}  // namespace
}  // namespace rc
