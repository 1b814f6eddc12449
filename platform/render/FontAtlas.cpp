/*
 * Turns a regular and a bold TrueType font into one texture of signed distance field glyphs and
 * lays out text as quads over it. Load rasterizes the glyphs, while LoadBaked reads back what
 * SaveBaked stored; both work on local values and hand them to Adopt only at the end, so a failure
 * leaves the atlas as it was. Glyph boxes, advances and line metrics are held in ems with y up,
 * and Measure and Layout scale them by the text size. Shared finds the fonts and keeps one atlas
 * for the whole process.
 */
#include "platform/render/FontAtlas.h"

#include <SDL.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/render/AtlasPacker.h"
#include "platform/render/BakedFile.h"

namespace rc {
namespace {

// Beyond ASCII: symbols the game's captions use.
constexpr uint32_t kExtraCodepoints[] = {0x00B0, 0x00D7, 0x00A9, 0x2013, 0x2014, 0x2022, 0x2026,
                                         0x2190, 0x2192, 0x2605, 0x2713, 0x266A, 0x2764};

// Guards gFontDirs and the statics inside Shared.
std::mutex gSharedMutex;
std::vector<std::string> gFontDirs;

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return false;
    const Sint64 size = SDL_RWsize(rw);
    // An empty file counts as a failure, as does a negative size, SDL's sign of an error.
    bool ok = size > 0;
    if (ok) {
        out.resize(size_t(size));
        ok = SDL_RWread(rw, out.data(), 1, out.size()) == out.size();
    }
    SDL_RWclose(rw);
    return ok;
}

}  // namespace

// The two faces, regular at 0 and bold at 1. Each info points into the bytes of its data, so those
// must stay in place and unchanged for as long as the info is used; kerning still reads them after
// loading.
struct FontAtlas::Fonts {
    std::vector<uint8_t> data[2];
    stbtt_fontinfo info[2];
    float emScale[2] = {1, 1};  // font units to em
};

FontAtlas::FontAtlas() = default;
// Defined here, after Fonts, because destroying one needs its full definition.
FontAtlas::~FontAtlas() = default;

Status FontAtlas::LoadFiles(const std::string& regularPath, const std::string& boldPath) {
    std::vector<uint8_t> regular, bold;
    if (!ReadFile(regularPath, regular) || !ReadFile(boldPath, bold))
        return Fail("cannot read font files " + regularPath + " / " + boldPath);
    return Load(std::move(regular), std::move(bold));
}

Status FontAtlas::Load(std::vector<uint8_t> regular, std::vector<uint8_t> bold) {
    auto fonts = std::make_unique<Fonts>();
    fonts->data[0] = std::move(regular);
    fonts->data[1] = std::move(bold);
    // A rasterized glyph waiting for its place. It names its glyph by face and slot, because a
    // pointer would dangle when the glyph vector grows. The pixels belong to stb_truetype's
    // allocator, so every way out of Load has to free them.
    struct Bitmap {
        int face, slot, w, h;
        unsigned char* pixels;
    };
    std::vector<Bitmap> bitmaps;
    std::array<Face, 2> faces;

    for (int f = 0; f < 2; ++f) {
        stbtt_fontinfo& info = fonts->info[f];
        const auto& bytes = fonts->data[f];
        if (bytes.empty() ||
            !stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0))) {
            // When the bold face fails, the bitmaps of the regular one are already here.
            for (auto& b : bitmaps) stbtt_FreeSDF(b.pixels, nullptr);
            return Fail("not a TrueType font");
        }
        // Font units to ems: with 2048 units per em, an advance of 1024 becomes 0.5.
        const float em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
        fonts->emScale[f] = em;
        Face& face = faces[f];
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
        face.ascent = ascent * em;
        face.descent = descent * em;
        int x0, y0, x1, y1;
        // The top of a capital H serves as the cap height, which Layout uses to centre text
        // vertically.
        if (stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1)) face.capHeight = y1 * em;
        // -1 marks a character without a glyph.
        face.ascii.fill(-1);

        std::vector<uint32_t> codes;
        for (uint32_t c = 32; c < 127; ++c) codes.push_back(c);
        codes.insert(codes.end(), std::begin(kExtraCodepoints), std::end(kExtraCodepoints));
        const float bakeScale = stbtt_ScaleForMappingEmToPixels(&info, float(kBakeEm));
        for (uint32_t c : codes) {
            const int index = stbtt_FindGlyphIndex(&info, int(c));
            // Index 0 means the font lacks the character. It is left out, so Find falls back to
            // '?'; only the space is kept regardless.
            if (index == 0 && c != ' ') continue;
            Glyph g;
            g.codepoint = c;
            g.index = index;
            int adv = 0, lsb = 0;
            stbtt_GetGlyphHMetrics(&info, index, &adv, &lsb);
            g.advance = adv * em;
            const int slot = int(face.glyphs.size());
            int w = 0, h = 0, xo = 0, yo = 0;
            unsigned char* sdf =
                stbtt_GetGlyphSDF(&info, bakeScale, index, kPadding, kOnEdge, kDistScale, &w, &h, &xo, &yo);
            // A glyph without an outline, such as the space, has no bitmap but is still added
            // below for its advance.
            if (sdf && w > 0 && h > 0) {
                // stb_truetype measures yo downwards from the baseline to the bitmap's top, while
                // glyph boxes have y up. With yo = -40 and h = 50 the box runs from 10 pixels
                // below the baseline to 40 above, then is divided by kBakeEm. The box includes the
                // padding around the outline.
                g.min = {float(xo) / kBakeEm, -float(yo + h) / kBakeEm};
                g.max = {float(xo + w) / kBakeEm, -float(yo) / kBakeEm};
                bitmaps.push_back({f, slot, w, h, sdf});
            } else if (sdf) {
                stbtt_FreeSDF(sdf, nullptr);
            }
            face.glyphs.push_back(g);
            if (c < 128) face.ascii[c] = int16_t(slot);
        }
    }

    // Pack tallest first into a 1024-wide atlas, then cut the height to what was used.
    std::sort(bitmaps.begin(), bitmaps.end(), [](const Bitmap& a, const Bitmap& b) { return a.h > b.h; });
    const int width = 1024;
    int height = 4096;
    AtlasPacker packer(width, height, 1);
    std::vector<glm::ivec2> spots(bitmaps.size());
    bool fits = true;
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        // spots[i] belongs to bitmaps[i], so the order must not change after the sort above.
        spots[i] = packer.Place(bitmaps[i].w, bitmaps[i].h);
        fits = fits && spots[i].x >= 0;
    }
    if (!fits) {
        for (auto& b : bitmaps) stbtt_FreeSDF(b.pixels, nullptr);
        return Fail("font atlas overflow");
    }
    // Rounds up to a multiple of 4: 701 becomes 704, and 704 stays. The result cannot pass 4096,
    // the limit LoadBaked accepts.
    height = (packer.UsedHeight() + 3) & ~3;
    // Zero is the far outside of a distance field, so the gaps between glyphs stay blank.
    std::vector<uint8_t> pixels(size_t(width) * height, 0);
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        const glm::ivec2 at = spots[i];
        for (int y = 0; y < b.h; ++y)
            std::memcpy(&pixels[size_t(at.y + y) * width + at.x], b.pixels + y * b.w, b.w);
        Glyph& g = faces[b.face].glyphs[b.slot];
        // Atlas rows run downwards from the glyph's top, so uvMin.y goes with max.y and uvMax.y
        // with min.y.
        g.uvMin = {float(at.x) / width, float(at.y) / height};
        g.uvMax = {float(at.x + b.w) / width, float(at.y + b.h) / height};
        stbtt_FreeSDF(b.pixels, nullptr);
    }

    // Has to come before the call below, which moves the fonts away.
    const uint64_t print = Fingerprint(fonts->data[0], fonts->data[1]);
    Adopt(print, std::move(fonts), std::move(faces), std::move(pixels), width, height);
    return {};
}

// Ties a baked file to its inputs: the bake settings, the extra characters and the bytes of both
// fonts. The size of Glyph is included because glyphs are stored as raw memory, which a different
// layout would misread. Regular and bold are hashed in that order, so swapping them gives another
// value.
uint64_t FontAtlas::Fingerprint(const std::vector<uint8_t>& regular, const std::vector<uint8_t>& bold) {
    const int settings[] = {kBakeEm, kPadding, kOnEdge, int(kDistScale), int(sizeof(Glyph))};
    uint64_t h = BakedFile::Hash(std::span(reinterpret_cast<const uint8_t*>(settings), sizeof(settings)));
    h = BakedFile::Hash(
        std::span(reinterpret_cast<const uint8_t*>(kExtraCodepoints), sizeof(kExtraCodepoints)), h);
    h = BakedFile::Hash(regular, h);
    return BakedFile::Hash(bold, h);
}

// Sets up the font infos without rasterizing, which is all a baked atlas needs for kerning. The
// bytes must already be in fonts.data, since the infos keep pointing at them.
bool FontAtlas::InitFonts(Fonts& fonts) {
    for (int f = 0; f < 2; ++f) {
        const auto& bytes = fonts.data[f];
        if (bytes.empty() ||
            !stbtt_InitFont(&fonts.info[f], bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)))
            return false;
        fonts.emScale[f] = stbtt_ScaleForMappingEmToPixels(&fonts.info[f], 1.0f);
    }
    return true;
}

Status FontAtlas::SaveBaked(const std::string& path) const {
    if (!Loaded()) return Fail(path + ": no atlas to write");
    // LoadBaked reads these values back in exactly this order and with these types, so the two
    // must change together.
    BakedFile file("FONT", fingerprint_);
    file.Put(width_);
    file.Put(height_);
    for (const Face& face : faces_) {
        file.Put(face.ascent);
        file.Put(face.descent);
        file.Put(face.capHeight);
        file.Put(face.ascii);
        file.PutArray(std::span<const Glyph>(face.glyphs));
    }
    file.PutArray(std::span<const uint8_t>(pixels_));
    return file.Save(path);
}

Status FontAtlas::LoadBaked(const std::string& path, std::vector<uint8_t> regular,
                            std::vector<uint8_t> bold) {
    Result<BakedFile> read = BakedFile::Read(path);
    if (!read) return Fail(read.error());
    BakedFile& file = *read;
    // Taken while the vectors still hold the fonts; they are moved from further down.
    const uint64_t print = Fingerprint(regular, bold);
    if (!file.Holds("FONT", print))
        return Fail(path + ": not a font atlas baked from these fonts by this version");
    auto fonts = std::make_unique<Fonts>();
    fonts->data[0] = std::move(regular);
    fonts->data[1] = std::move(bold);
    if (!InitFonts(*fonts)) return Fail("not a TrueType font");
    int width = 0, height = 0;
    std::array<Face, 2> faces;
    std::vector<uint8_t> pixels;
    // Width and height are bounded before their product is compared with the pixel count.
    bool ok =
        file.Get(width) && file.Get(height) && width > 0 && height > 0 && width <= 4096 && height <= 4096;
    for (Face& face : faces) {
        ok = ok && file.Get(face.ascent) && file.Get(face.descent) && file.Get(face.capHeight) &&
             file.Get(face.ascii) && file.GetArray(face.glyphs, 4096);
        if (!ok) break;
        // Find indexes glyphs with these slots unchecked, so one outside the list has to be
        // refused here.
        for (int16_t slot : face.ascii) ok = ok && slot >= -1 && slot < int(face.glyphs.size());
    }
    // The pixel count must match the size exactly, and bytes left over at the end count as damage
    // too.
    ok = ok && file.GetArray(pixels, size_t(4096) * 4096) &&
         pixels.size() == size_t(width) * size_t(height) && file.AtEnd();
    if (!ok) return Fail(path + ": damaged or cut short");
    Adopt(print, std::move(fonts), std::move(faces), std::move(pixels), width, height);
    return {};
}

void FontAtlas::Adopt(uint64_t fingerprint, std::unique_ptr<Fonts> fonts, std::array<Face, 2> faces,
                      std::vector<uint8_t> pixels, int width, int height) {
    fingerprint_ = fingerprint;
    fonts_ = std::move(fonts);
    faces_ = std::move(faces);
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
}

void FontAtlas::SetFontDirectory(const std::string& dir) {
    std::lock_guard lock(gSharedMutex);
    // The directory set last is searched first. Calls made after Shared has first run have no
    // effect, as it searches only once.
    gFontDirs.insert(gFontDirs.begin(), dir);
}

std::shared_ptr<const FontAtlas> FontAtlas::Shared() {
    std::lock_guard lock(gSharedMutex);
    static std::shared_ptr<const FontAtlas> shared;
    static bool tried = false;
    // A failed search is remembered as well, so later calls return null without touching the disk
    // again.
    if (shared || tried) return shared;
    tried = true;
    std::vector<std::string> dirs = gFontDirs;
    // SDL may return null here, and the string it allocates has to go back through SDL_free.
    if (char* base = SDL_GetBasePath()) {
        dirs.push_back(std::string(base) + "assets/fonts");
        dirs.push_back(std::string(base) + "../assets/fonts");
        SDL_free(base);
    }
    dirs.push_back("assets/fonts");
    dirs.push_back("/usr/share/fonts/truetype/dejavu");
    auto atlas = std::make_shared<FontAtlas>();
    for (const auto& dir : dirs) {
        std::vector<uint8_t> regular, bold;
        // Both files must come from the same directory. LoadBaked then gets copies of the bytes,
        // because Load still needs them if the baked file is refused.
        if (!ReadFile(dir + "/DejaVuSans.ttf", regular) || !ReadFile(dir + "/DejaVuSans-Bold.ttf", bold))
            continue;
        // The build bakes the atlas beside its copy of the fonts; without it (or for other fonts) bake now.
        if (atlas->LoadBaked(dir + "/" + kBakedName, regular, bold) ||
            atlas->Load(std::move(regular), std::move(bold))) {
            shared = atlas;
            return shared;
        }
    }
    return nullptr;
}

// Decodes one UTF-8 character at i and moves i past it; i must be below s.size(). At least one
// byte is consumed each time, so loops over a text end even on malformed input.
uint32_t FontAtlas::NextCodepoint(std::string_view s, size_t& i) {
    const uint8_t c = uint8_t(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    // A lone continuation byte, 0x80 to 0xBF, cannot start a character.
    if (extra < 0) return 0xFFFD;
    // Keeps the lead byte's payload bits. E2 98 85 starts with 2, then becomes 0x98 and finally
    // 0x2605.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so the next call decodes it as a
        // character of its own.
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
    }
    return cp;
}

// ASCII goes through the slot table; the few other characters are searched one by one. Anything
// without a glyph, malformed UTF-8 included, becomes '?', and the result is null only if the face
// lacks that too.
const FontAtlas::Glyph* FontAtlas::Find(const Face& face, uint32_t cp) const {
    if (cp < 128) {
        const int slot = face.ascii[cp];
        if (slot >= 0) return &face.glyphs[slot];
    } else {
        for (const Glyph& g : face.glyphs)
            if (g.codepoint == cp) return &g;
    }
    const int q = face.ascii['?'];
    return q >= 0 ? &face.glyphs[q] : nullptr;
}

bool FontAtlas::HasGlyph(uint32_t cp, FontStyle font) const {
    if (!Loaded()) return false;
    const Face& face = faces_[int(font)];
    // Searches directly instead of through Find, whose '?' fallback would hide a missing
    // character.
    for (const Glyph& g : face.glyphs)
        if (g.codepoint == cp) return true;
    return false;
}

// The extra space between two neighbours in ems, often negative for pairs like "AV". The atlas
// must be loaded, since the value comes from the font's own tables.
float FontAtlas::Kerning(FontStyle font, const Glyph& a, const Glyph& b) const {
    const int f = int(font);
    return stbtt_GetGlyphKernAdvance(&fonts_->info[f], a.index, b.index) * fonts_->emScale[f];
}

// Width of one line in ems. It has to add up advances and kerning just as Layout moves its pen, or
// centred and right-aligned lines would be off.
float FontAtlas::LineWidth(const Face& face, FontStyle font, std::string_view line) const {
    float width = 0;
    const Glyph* prev = nullptr;
    for (size_t i = 0; i < line.size();) {
        const Glyph* g = Find(face, NextCodepoint(line, i));
        if (!g) continue;
        if (prev) width += Kerning(font, *prev, *g);
        width += g->advance;
        prev = g;
    }
    return width;
}

glm::vec2 FontAtlas::Measure(std::string_view text, float size, FontStyle font, float lineSpacing) const {
    if (!Loaded() || text.empty()) return {0, 0};
    const Face& face = faces_[int(font)];
    float widest = 0;
    int lines = 0;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        widest = std::max(widest, LineWidth(face, font, line));
        ++lines;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // With ascent 0.9, descent -0.2 and spacing 1.2, two lines take 1.1 + 1.2 = 2.3 ems, or 23 at
    // size 10. A trailing newline counts as one more line.
    const float height = (face.ascent - face.descent) + float(lines - 1) * lineSpacing;
    return glm::vec2(widest, height) * size;
}

// Appends one quad per visible glyph to `out` without clearing it, so several texts can share a
// vector.
void FontAtlas::Layout(std::string_view text, const TextStyle& style, glm::vec2 anchor,
                       std::vector<GlyphQuad>& out) const {
    if (!Loaded() || text.empty()) return;
    const Face& face = faces_[int(style.font)];
    const float size = style.size;
    const float advanceY = style.lineSpacing * size;
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;

    float baseline = anchor.y;  // of the first line
    switch (style.valign) {
        case TextVAlign::Baseline:
            break;
        case TextVAlign::Top:
            baseline = anchor.y - face.ascent * size;
            break;
        case TextVAlign::Bottom:
            baseline = anchor.y - face.descent * size + float(lines - 1) * advanceY;
            break;
        case TextVAlign::Middle:
            // Centres the span from the first line's cap height to the last baseline. One line
            // with cap height 0.7 at size 10 has its baseline 3.5 below the anchor.
            baseline = anchor.y + (float(lines - 1) * advanceY - face.capHeight * size) * 0.5f;
            break;
    }

    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        float x = anchor.x;
        if (style.align != TextHAlign::Left) {
            // Each line is measured and shifted on its own, so lines of different length all align
            // to the anchor.
            const float w = LineWidth(face, style.font, line) * size;
            x -= style.align == TextHAlign::Center ? w * 0.5f : w;
        }
        // Starts afresh on each line, so nothing is kerned across a line break.
        const Glyph* prev = nullptr;
        for (size_t i = 0; i < line.size();) {
            const Glyph* g = Find(face, NextCodepoint(line, i));
            if (!g) continue;
            if (prev) x += Kerning(style.font, *prev, *g) * size;
            // Blank glyphs add no quad but still move the pen.
            if (g->max.x > g->min.x) {
                out.push_back({{x + g->min.x * size, baseline + g->min.y * size},
                               {x + g->max.x * size, baseline + g->max.y * size},
                               g->uvMin,
                               g->uvMax});
            }
            x += g->advance * size;
            prev = g;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
        // y points up, so the next line lies at a smaller y.
        baseline -= advanceY;
    }
}

}  // namespace rc
