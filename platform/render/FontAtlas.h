#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Result.h"
#include "platform/render/RenderTypes.h"

namespace rc {

/// One glyph of laid-out text: a quad (y up, in the caller's units) and its atlas uvs (v from the atlas top).
struct GlyphQuad {
    glm::vec2 min, max;
    glm::vec2 uvMin, uvMax;
};

/// The UI font as a signed-distance atlas baked with stb_truetype (DejaVu Sans regular and bold), so text
/// stays crisp at every size on screen and in the world. Metrics are in em units; a size is the em in pixels.
class FontAtlas {
public:
    static constexpr int kBakeEm = 48;       ///< em size in atlas pixels
    static constexpr int kPadding = 8;       ///< distance range around each glyph, atlas pixels
    static constexpr int kOnEdge = 128;      ///< atlas value on the outline
    static constexpr float kDistScale = 16;  ///< atlas value steps per atlas pixel of distance

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// Bake from TrueType font bytes (regular and bold); fails saying why, leaving the atlas as it was.
    Status Load(std::vector<uint8_t> regular, std::vector<uint8_t> bold);
    /// Bake from two font files read through SDL's file layer; a file that cannot be read is named.
    Status LoadFiles(const std::string& regularPath, const std::string& boldPath);
    /// Write the baked atlas (glyphs, metrics and distance pixels) to a file for LoadBaked.
    Status SaveBaked(const std::string& path) const;
    /// Take the atlas from a file that SaveBaked wrote from these same fonts instead of baking it; fails
    /// naming the file when it is missing, damaged or made from other fonts, leaving the atlas as it was.
    Status LoadBaked(const std::string& path, std::vector<uint8_t> regular, std::vector<uint8_t> bold);
    /// The baked atlas the build puts beside the fonts (tools/atlasbake).
    static constexpr const char* kBakedName = "DejaVuSans.atlas";

    /// The process-wide atlas of the default fonts: read from the baked file beside them when it fits,
    /// else baked on first use; nullptr when no font file was found (the renderer that asked logs it).
    static std::shared_ptr<const FontAtlas> Shared();
    /// Add a folder to search first for DejaVuSans.ttf and DejaVuSans-Bold.ttf.
    static void SetFontDirectory(const std::string& dir);

    /// True once baked.
    bool Loaded() const { return !pixels_.empty(); }
    /// Single-channel distance atlas, rows top to bottom.
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    int AtlasWidth() const { return width_; }
    int AtlasHeight() const { return height_; }

    /// Width of the widest line and height of the block (first ascent to last descent) at a size.
    glm::vec2 Measure(std::string_view utf8, float size, FontStyle font = FontStyle::Bold,
                      float lineSpacing = 1.2f) const;
    /// Glyph quads of a text placed at an anchor point by the style's size, alignment and baseline.
    void Layout(std::string_view utf8, const TextStyle& style, glm::vec2 anchor,
                std::vector<GlyphQuad>& out) const;
    /// Ascent above the baseline, em units.
    float Ascent(FontStyle font) const { return faces_[int(font)].ascent; }
    /// Descent below the baseline (negative), em units.
    float Descent(FontStyle font) const { return faces_[int(font)].descent; }
    /// Height of capital letters, em units.
    float CapHeight(FontStyle font) const { return faces_[int(font)].capHeight; }
    /// True when a code point has its own glyph (others draw as '?').
    bool HasGlyph(uint32_t codepoint, FontStyle font = FontStyle::Regular) const;

    /// Decode one UTF-8 code point at text[i], advancing i; invalid bytes read as U+FFFD.
    static uint32_t NextCodepoint(std::string_view text, size_t& i);

private:
    struct Glyph {
        uint32_t codepoint = 0;
        int index = 0;             // glyph index in the font
        float advance = 0;         // em units
        glm::vec2 min{0}, max{0};  // em units, y up, relative to the pen on the baseline
        glm::vec2 uvMin{0}, uvMax{0};
    };
    struct Face {
        std::vector<Glyph> glyphs;
        std::array<int16_t, 128> ascii{};  // glyph slot of each ASCII code, -1 if none
        float ascent = 0.8f, descent = -0.2f, capHeight = 0.7f;
    };
    struct Fonts;

    const Glyph* Find(const Face& face, uint32_t codepoint) const;
    float Kerning(FontStyle font, const Glyph& a, const Glyph& b) const;
    float LineWidth(const Face& face, FontStyle font, std::string_view line) const;

    /// What a baked file must have been made from: the fonts' bytes and the bake settings.
    static uint64_t Fingerprint(const std::vector<uint8_t>& regular, const std::vector<uint8_t>& bold);
    /// Read both fonts' tables (for kerning); false for bytes that are not a TrueType font.
    static bool InitFonts(Fonts& fonts);
    /// Take a finished atlas (baked now or read from a file) as this one's.
    void Adopt(uint64_t fingerprint, std::unique_ptr<Fonts> fonts, std::array<Face, 2> faces,
               std::vector<uint8_t> pixels, int width, int height);

    std::unique_ptr<Fonts> fonts_;
    uint64_t fingerprint_ = 0;
    std::array<Face, 2> faces_;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

}  // namespace rc
