/*
 * Measures and lays out text with the shared font atlas and compares the results with relations
 * that must hold for the font, such as scaling, kerning and alignment, rather than with stored
 * pixel positions. Quads include the distance padding around each glyph, so the tests strip it
 * before comparing ink. Screen y grows upwards here, which makes min.y the bottom of a glyph. The
 * last test loads atlases of its own to see how failures are reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/FontAtlas.h"

namespace rc {
namespace {

class FontAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory has to be set before Shared is called, as that is where the fonts are
        // looked for.
        FontAtlas::SetFontDirectory(std::string(ROLLCUP_TEST_ASSET_DIR) + "/fonts");
        font = FontAtlas::Shared();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use font
        // without checking it.
        ASSERT_TRUE(font) << "DejaVu Sans not found";
    }
    // Horizontal ink extent of laid-out glyphs, without the distance padding around each glyph.
    std::pair<float, float> InkX(const std::vector<GlyphQuad>& q, float size) const {
        // kPadding is in baked pixels and kBakeEm is the baked size of one em, so the ratio times
        // the text size gives the padding in layout units.
        const float pad = float(FontAtlas::kPadding) / FontAtlas::kBakeEm * size;
        float lo = 1e9f, hi = -1e9f;
        for (const auto& g : q) {
            lo = std::min(lo, g.min.x + pad);
            hi = std::max(hi, g.max.x - pad);
        }
        return {lo, hi};
    }
    std::shared_ptr<const FontAtlas> font;
};

TEST_F(FontAtlasTest, MeasureScalesWithSizeAndStacksLines) {
    // Empty text has no height either, not one blank line.
    EXPECT_EQ(font->Measure("", 32), glm::vec2(0));
    const glm::vec2 a = font->Measure("Level 12", 20), b = font->Measure("Level 12", 40);
    EXPECT_GT(a.x, 40.0f);
    EXPECT_NEAR(b.x, 2.0f * a.x, 1e-3f);
    EXPECT_NEAR(b.y, 2.0f * a.y, 1e-3f);
    EXPECT_GT(font->Measure("Level 12", 20, FontStyle::Bold).x,
              font->Measure("Level 12", 20, FontStyle::Regular).x);
    // Two lines: one line's height plus one line advance; the widest line sets the width.
    const glm::vec2 one = font->Measure("wide line", 30, FontStyle::Bold, 1.2f);
    // The short line comes first, so a width taken from the first line alone would fail. The
    // height grows by 1.2 * 30 = 36.
    const glm::vec2 two = font->Measure("ab\nwide line", 30, FontStyle::Bold, 1.2f);
    EXPECT_NEAR(two.x, one.x, 1e-3f);
    EXPECT_NEAR(two.y, one.y + 1.2f * 30, 1e-3f);
}

TEST_F(FontAtlasTest, KerningAndFallbackGlyphs) {
    const float av = font->Measure("AV", 100).x;
    // The margin of 1 at size 100 keeps rounding from passing as kerning.
    EXPECT_LT(av, font->Measure("A", 100).x + font->Measure("V", 100).x - 1.0f) << "AV is kerned";
    // A code point outside the atlas draws as '?'; UTF-8 symbols in the atlas decode to their own glyph.
    EXPECT_FLOAT_EQ(font->Measure("\xE4\xB8\x80", 50).x, font->Measure("?", 50).x);
    EXPECT_TRUE(font->HasGlyph(0x2605));
    // These three bytes are the UTF-8 form of U+2605. A width equal to that of '?' would mean the
    // decoder or the glyph lookup had fallen back.
    EXPECT_NE(font->Measure("\xE2\x98\x85", 50).x, font->Measure("?", 50).x);
    // Covers printable ASCII from '!' to '~'; space is left out because it has no ink.
    for (uint32_t c = 33; c < 127; ++c) EXPECT_TRUE(font->HasGlyph(c, FontStyle::Bold)) << c;
    size_t i = 0;
    // 0xC2 gives the high bits 2 and 0xB0 the low bits 0x30, so (2 << 6) | 0x30 = 0xB0, and the
    // index moves past both bytes.
    EXPECT_EQ(FontAtlas::NextCodepoint("\xC2\xB0", i), 0xB0u);
    EXPECT_EQ(i, 2u);
    i = 0;
    // A lead byte with nothing after it gives the replacement character instead of a read past the
    // end of the string.
    EXPECT_EQ(FontAtlas::NextCodepoint("\xC2", i), 0xFFFDu) << "truncated sequence";
}

TEST_F(FontAtlasTest, LayoutFollowsAlignment) {
    TextStyle s;
    s.size = 40;
    // The expected edges come from the measured advance width, so this also checks that Measure
    // and Layout agree.
    const float width = font->Measure("Hello", 40).x;
    struct Case {
        TextHAlign align;
        float left;
    } cases[] = {
        {TextHAlign::Left, 100}, {TextHAlign::Center, 100 - width / 2}, {TextHAlign::Right, 100 - width}};
    for (const Case& c : cases) {
        s.align = c.align;
        std::vector<GlyphQuad> q;
        font->Layout("Hello", s, {100, 300}, q);
        ASSERT_EQ(q.size(), 5u);
        const auto [lo, hi] = InkX(q, 40);
        // The ink does not fill the advance width exactly because glyphs have side bearings, hence
        // the wide tolerance.
        EXPECT_NEAR(lo, c.left, 5.0f);
        EXPECT_NEAR(hi, c.left + width, 5.0f);
    }
}

TEST_F(FontAtlasTest, MiddleCentresCapitalsOnTheAnchor) {
    TextStyle s;
    s.size = 60;
    s.valign = TextVAlign::Middle;
    std::vector<GlyphQuad> q;
    // H has a flat top and bottom and no descender, so its ink box is exactly the capital height.
    font->Layout("H", s, {0, 500}, q);
    ASSERT_EQ(q.size(), 1u);
    const float pad = float(FontAtlas::kPadding) / FontAtlas::kBakeEm * 60;
    EXPECT_NEAR((q[0].min.y + pad + q[0].max.y - pad) * 0.5f, 500.0f, 2.0f);
    // Baseline: the H stands on the anchor; Top: it hangs below it.
    s.valign = TextVAlign::Baseline;
    q.clear();
    font->Layout("H", s, {0, 500}, q);
    // The padding lies below the ink, so the ink's bottom edge is min.y plus pad.
    EXPECT_NEAR(q[0].min.y + pad, 500.0f, 2.0f);
    s.valign = TextVAlign::Top;
    q.clear();
    font->Layout("H", s, {0, 500}, q);
    EXPECT_LT(q[0].max.y - pad, 500.0f);
    // Spaces and newlines make no quads; lines go down.
    s.valign = TextVAlign::Baseline;
    q.clear();
    font->Layout("a b\nc", s, {0, 500}, q);
    // Five characters give three quads, so index 2 is the c on the second line, 1.2 * 60 = 72
    // below the a.
    ASSERT_EQ(q.size(), 3u);
    EXPECT_NEAR(q[0].min.y - q[2].min.y, 1.2f * 60, 1e-3f);
}

TEST_F(FontAtlasTest, AtlasHoldsDistanceGlyphs) {
    // One value per pixel, with no row padding; the index in sample relies on this.
    EXPECT_EQ(font->Pixels().size(), size_t(font->AtlasWidth()) * font->AtlasHeight());
    TextStyle s;
    std::vector<GlyphQuad> q;
    font->Layout("O", s, {0, 0}, q);
    ASSERT_EQ(q.size(), 1u);
    const GlyphQuad& g = q[0];
    ASSERT_GE(g.uvMin.x, 0.0f);
    ASSERT_LE(g.uvMax.y, 1.0f);
    // Takes fractions across the glyph's own rectangle, with v running from its top down, and
    // returns the nearest stored value at or before that point.
    auto sample = [&](float u, float v) {
        const int x = int((g.uvMin.x + (g.uvMax.x - g.uvMin.x) * u) * font->AtlasWidth());
        const int y = int((g.uvMin.y + (g.uvMax.y - g.uvMin.y) * v) * font->AtlasHeight());
        return font->Pixels()[size_t(y) * font->AtlasWidth() + x];
    };
    // Values above kOnEdge are inside the outline and values below it are outside, so the O is
    // probed in its hole, its padding and its stroke.
    EXPECT_LT(sample(0.5f, 0.5f), FontAtlas::kOnEdge) << "the hole of the O is outside";
    EXPECT_LT(sample(0.02f, 0.02f), 40) << "padding corner is far outside";
    EXPECT_GT(sample(0.5f, 0.22f), FontAtlas::kOnEdge) << "the top stroke is inside";
}

TEST(FontAtlasLoad, FailuresSayWhyAndLeaveTheAtlasAsItWas) {
    const std::string dir = std::string(ROLLCUP_TEST_ASSET_DIR) + "/fonts";
    FontAtlas atlas;
    struct Case {
        const char* name;
        // The loaders share one atlas, so the second case also shows that the first failure left
        // nothing behind.
        std::function<Status()> load;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"no bytes", [&] { return atlas.Load({}, {}); }, "not a TrueType font"},
        {"missing file", [&] { return atlas.LoadFiles(dir + "/Missing.ttf", dir + "/DejaVuSans-Bold.ttf"); },
         dir + "/Missing.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status s = c.load();
        EXPECT_FALSE(s);
        EXPECT_NE(s.error().find(c.said), std::string::npos) << s.error();
        EXPECT_FALSE(atlas.Loaded());
    }
    ASSERT_TRUE(atlas.LoadFiles(dir + "/DejaVuSans.ttf", dir + "/DejaVuSans-Bold.ttf"));
    const size_t baked = atlas.Pixels().size();
    // The same bad input as the first case, but now on a loaded atlas: a failure must not clear
    // what is already there.
    EXPECT_FALSE(atlas.Load({}, {}));
    EXPECT_TRUE(atlas.Loaded()) << "a failed load keeps the baked atlas";
    EXPECT_EQ(atlas.Pixels().size(), baked);
}

}  // namespace
}  // namespace rc
