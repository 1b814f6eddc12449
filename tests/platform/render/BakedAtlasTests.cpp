// The atlases the build bakes read back as they were made, and anything else is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/FontAtlas.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/render/UiIcons.h"
#include "support/GameTestContext.h"

namespace rc {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, as the stream iterator starts at its end.
std::vector<uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any existing content. The temporary stream closes at the end of the statement, so the
// file is complete when this returns.
void Write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Bakes from the fonts, saves, loads and compares, then checks that each kind of unusable file is
// refused with its own reason.
TEST(BakedAtlas, AFontAtlasReadsBackAsBakedAndOnlyFromItsOwnFonts) {
    test::TempDir tmp;
    const fs::path fonts = fs::path(ROLLCUP_TEST_ASSET_DIR) / "fonts";
    // LoadBaked takes the font bytes too, and refuses an atlas that was baked from other ones.
    const std::vector<uint8_t> regular = Bytes(fonts / "DejaVuSans.ttf"),
                               bold = Bytes(fonts / "DejaVuSans-Bold.ttf");
    FontAtlas baked;
    ASSERT_TRUE(baked.Load(regular, bold));
    const fs::path file = tmp.Path() / "font.atlas";
    ASSERT_TRUE(baked.SaveBaked(file.string()));

    FontAtlas read;
    ASSERT_TRUE(read.LoadBaked(file.string(), regular, bold));
    EXPECT_EQ(read.Pixels(), baked.Pixels());
    EXPECT_EQ(read.AtlasHeight(), baked.AtlasHeight());
    TextStyle style;
    style.size = 30;
    std::vector<GlyphQuad> a, b;
    // The text has kerned capitals, punctuation, digits and a star encoded in three UTF-8 bytes,
    // so metrics, kerning and a glyph outside ASCII all have to survive the round trip.
    baked.Layout("AVAST, ye: 12\xE2\x98\x85", style, {5, 5}, a);
    read.Layout("AVAST, ye: 12\xE2\x98\x85", style, {5, 5}, b);
    // Fatal on a mismatch, because the loop indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].min, b[i].min) << "glyph " << i << " (kerning included)";
        EXPECT_EQ(a[i].uvMax, b[i].uvMax) << "glyph " << i;
    }

    std::vector<uint8_t> whole = Bytes(file);
    // The first half keeps the start of a real atlas, so it is recognised as one and refused for
    // its length, while the garbage file is refused as no atlas at all.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
    const fs::path short_ = tmp.Path() / "short.atlas", garbage = tmp.Path() / "garbage.atlas";
    Write(short_, cut);
    Write(garbage, std::vector<uint8_t>(64, 0x5a));
    struct Case {
        const char* what;
        fs::path file;
        bool swapFonts;
        const char* says;
    };
    // The last case uses the intact file and only swaps regular and bold, so the order of the two
    // fonts is part of the match.
    const Case cases[] = {
        {"missing", tmp.Path() / "none.atlas", false, "cannot open"},
        {"cut short", short_, false, "damaged or cut short"},
        {"not an atlas", garbage, false, "not a font atlas"},
        {"other fonts", file, true, "not a font atlas baked from these fonts"},
    };
    for (const Case& c : cases) {
        FontAtlas atlas;
        const Status s = c.swapFonts ? atlas.LoadBaked(c.file.string(), bold, regular)
                                     : atlas.LoadBaked(c.file.string(), regular, bold);
        ASSERT_FALSE(s) << c.what;
        // An error has to name the file as well as the reason, so that a log line is enough to
        // find the bad atlas.
        EXPECT_NE(s.error().find(c.file.string()), std::string::npos) << c.what << ": " << s.error();
        EXPECT_NE(s.error().find(c.says), std::string::npos) << c.what << ": " << s.error();
        // A refused file must leave nothing half loaded.
        EXPECT_FALSE(atlas.Loaded()) << c.what;
    }
}

// The icon atlas is tied to a fingerprint given by the caller, where the font atlas is tied to its
// font bytes.
TEST(BakedAtlas, TheIconAtlasReadsBackAsBuiltAndOnlyWithItsFingerprint) {
    test::TempDir tmp;
    SpriteAtlas built;
    UiIcons::AddTo(built);
    ASSERT_TRUE(built.Build());
    const fs::path file = tmp.Path() / "icons.atlas";
    const uint64_t print = SpriteAtlas::UiFingerprint();
    ASSERT_TRUE(built.SaveBaked(file.string(), print));

    SpriteAtlas read;
    ASSERT_TRUE(read.LoadBaked(file.string(), print));
    EXPECT_EQ(read.AtlasImage().Bytes(), built.AtlasImage().Bytes());
    ASSERT_EQ(read.Sprites().size(), built.Sprites().size());
    for (const Sprite& s : built.Sprites()) {
        // Looked up by id rather than by index, so the stored order is free to differ.
        const Sprite* r = read.Find(s.id);
        ASSERT_NE(r, nullptr) << s.id;
        EXPECT_EQ(r->uvMin, s.uvMin) << s.id;
        EXPECT_EQ(r->size, s.size) << s.id;
        EXPECT_EQ(r->border, s.border) << s.id;
    }

    SpriteAtlas other;
    // The file is still whole here, so the fingerprint alone can cause the refusal.
    EXPECT_FALSE(other.LoadBaked(file.string(), print + 1)) << "made from something else";
    std::vector<uint8_t> whole = Bytes(file);
    // Now the fingerprint is right and three bytes are missing from the end, so only the length
    // check can catch it.
    whole.resize(whole.size() - 3);
    Write(file, whole);
    EXPECT_FALSE(other.LoadBaked(file.string(), print)) << "cut short";
    // Both refusals went to the same atlas, and neither may leave sprites behind.
    EXPECT_EQ(other.Find("ui/gear"), nullptr);
}

}  // namespace
}  // namespace rc
