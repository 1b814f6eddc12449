/*
 * Renders levels to PNG pictures by playing trials in child processes, and lays those pictures out
 * in a labelled grid. Each trial leaves its picture on disk, while its encoded result comes back
 * as a string through RunInChildren. The sheet gets its difficulty figures first, then loads each
 * picture, shrinks it, blits it into its cell and writes two lines beneath with SheetFont. Levels,
 * verdicts and results are matched by index, so the three lists must keep the same order.
 */
#include "tools/leveltool/ContactSheet.h"

#include <stb_truetype.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/render/Image.h"
#include "tools/leveltool/ChildPool.h"
#include "tools/leveltool/LevelTrial.h"
#include "tools/leveltool/LevelVerify.h"

namespace rc::leveltool {

namespace fs = std::filesystem;

namespace {

constexpr int kThumbWidth = 180;  // a third of the 540x960 frame
constexpr int kThumbHeight = 320;
// Room for both label lines: the second starts 28 pixels down and is 17 high, ending at 45.
constexpr int kLabelHeight = 54;
constexpr int kColumns = 6;
constexpr int kGap = 8;

/// Text drawn with the UI font into an image.
class SheetFont {
public:
    // Takes the first candidate that opens and parses, the data folder's copy before the system's.
    // If neither does, ok_ stays false and Draw does nothing.
    explicit SheetFont(const std::string& dataDir) {
        for (const fs::path& p : {fs::path(dataDir) / "fonts/DejaVuSans.ttf",
                                  fs::path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}) {
            std::ifstream in(p, std::ios::binary);
            if (!in) continue;
            ttf_.assign(std::istreambuf_iterator<char>(in), {});
            if (stbtt_InitFont(&font_, ttf_.data(), 0)) {
                ok_ = true;
                return;
            }
        }
    }
    bool Ok() const { return ok_; }

    /// Draw a line of text with its top-left corner at (x, y), `px` pixels high.
    void Draw(Image& img, int x, int y, float px, const std::string& text, glm::u8vec4 colour) const {
        if (!ok_) return;
        const float scale = stbtt_ScaleForPixelHeight(&font_, px);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&font_, &ascent, &descent, &gap);
        float pen = static_cast<float>(x);
        // stb_truetype gives glyph boxes relative to the baseline, with y growing downwards, so
        // the top of the line is moved down by the scaled ascent.
        const int baseline = y + static_cast<int>(ascent * scale);
        for (unsigned char ch : text) {
            int adv = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetCodepointHMetrics(&font_, ch, &adv, &lsb);
            stbtt_GetCodepointBitmapBox(&font_, ch, scale, scale, &x0, &y0, &x1, &y1);
            const int w = x1 - x0, h = y1 - y0;
            if (w > 0 && h > 0) {
                std::vector<unsigned char> glyph(static_cast<size_t>(w * h));
                stbtt_MakeCodepointBitmap(&font_, glyph.data(), w, h, w, scale, scale, ch);
                for (int gy = 0; gy < h; ++gy)
                    for (int gx = 0; gx < w; ++gx) {
                        const int px2 = static_cast<int>(pen) + x0 + gx, py = baseline + y0 + gy;
                        if (px2 < 0 || py < 0 || px2 >= img.Width() || py >= img.Height()) continue;
                        // Glyph coverage times the colour's own alpha. With coverage 51 and an
                        // opaque colour, a is 0.2, so a channel of 40 blended with 240 becomes 80.
                        const float a =
                            glyph[static_cast<size_t>(gy * w + gx)] / 255.0f * (colour.a / 255.0f);
                        const glm::u8vec4 under = img.At(px2, py);
                        glm::u8vec4 c;
                        for (int k = 0; k < 3; ++k)
                            c[k] = static_cast<uint8_t>(under[k] + (colour[k] - under[k]) * a);
                        c.a = 255;
                        img.Set(px2, py, c);
                    }
            }
            pen += adv * scale;
        }
    }

private:
    // font_ points into these bytes, so they must stay unchanged for as long as it is used.
    std::vector<unsigned char> ttf_;
    stbtt_fontinfo font_{};
    bool ok_ = false;
};

/// Box-filter the image down to exactly w x h.
Image Shrink(const Image& src, int w, int h) {
    Image out(w, h, {0, 0, 0, 255});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The source columns that fall on output column x. From 540 to 180, x = 1 covers
            // columns 3 to 5; when the source is narrower than the output, max keeps the span at
            // one column or more.
            const int sx0 = x * src.Width() / w, sx1 = std::max(sx0 + 1, (x + 1) * src.Width() / w);
            const int sy0 = y * src.Height() / h, sy1 = std::max(sy0 + 1, (y + 1) * src.Height() / h);
            glm::uvec4 sum(0);
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) sum += glm::uvec4(src.At(sx, sy));
            const unsigned n = static_cast<unsigned>((sx1 - sx0) * (sy1 - sy0));
            out.Set(x, y, glm::u8vec4(sum / n));
        }
    return out;
}

}  // namespace

std::string WriteThumbnail(const std::string& dataDir, int level, const std::string& out) {
    TrialSpec spec;
    spec.dataDir = dataDir;
    spec.level = level;
    spec.thumbnail = out;
    const auto text = RunInChildren({[spec] { return Encode(PlayTrial(spec)); }}, 1);
    const TrialResult r = DecodeResult(text.front());
    return r.error;
}

std::string WriteContactSheet(const std::string& dataDir, const std::string& out, int jobs) {
    std::string error;
    const std::vector<int> levels = ResolveLevels(dataDir, {}, error);
    if (!error.empty()) return error;
    const std::vector<LevelVerdict> verdicts = MeasureDifficulty(dataDir, levels, false, jobs, error);
    if (!error.empty()) return error;

    std::error_code ec;
    // The process id keeps two runs at the same time from sharing a folder.
    const fs::path tmp = fs::temp_directory_path(ec) / ("rollcup-sheet-" + std::to_string(::getpid()));
    fs::create_directories(tmp, ec);
    std::vector<std::function<std::string()>> tasks;
    for (int lv : levels)
        tasks.push_back([dataDir, lv, tmp] {
            TrialSpec spec;
            spec.dataDir = dataDir;
            spec.level = lv;
            spec.thumbnail = (tmp / ("level-" + std::to_string(lv) + ".png")).string();
            return Encode(PlayTrial(spec));
        });
    // A jobs value of 0 or less means the machine's default here; the pool itself would take it as
    // 1.
    const auto results = RunInChildren(tasks, jobs > 0 ? jobs : DefaultJobs());

    // Rounded up, so a partly filled last row counts: 13 levels give (13 + 5) / 6 = 3 rows.
    const int rows = (static_cast<int>(levels.size()) + kColumns - 1) / kColumns;
    const int cellW = kThumbWidth + kGap, cellH = kThumbHeight + kLabelHeight + kGap;
    Image sheet(kGap + kColumns * cellW, kGap + rows * cellH, {40, 44, 52, 255});
    SheetFont font(dataDir);
    for (size_t i = 0; i < levels.size(); ++i) {
        // Cells fill row by row. Index 7 lands in column 1, row 1: x = 8 + 188 = 196 and y = 8 +
        // 382 = 390.
        const int x = kGap + static_cast<int>(i % kColumns) * cellW;
        const int y = kGap + static_cast<int>(i / kColumns) * cellH;
        const TrialResult r = DecodeResult(results[i]);
        const Image shot = Image::LoadFile((tmp / ("level-" + std::to_string(levels[i]) + ".png")).string());
        // A trial may report no error and still leave no picture, so both are checked; a single
        // missing picture abandons the whole sheet.
        if (!r.error.empty() || shot.Empty()) {
            fs::remove_all(tmp, ec);
            return "level " + std::to_string(levels[i]) + ": no thumbnail (" +
                   (r.error.empty() ? "no offscreen video" : r.error) + ")";
        }
        sheet.Blit(Shrink(shot, kThumbWidth, kThumbHeight), x, y);
        const LevelVerdict& v = verdicts[i];
        font.Draw(sheet, x + 2, y + kThumbHeight + 4, 18.0f, std::to_string(i + 1) + ". " + v.layout.name,
                  {255, 255, 255, 255});
        char line[96];
        std::snprintf(line, sizeof line, "target %d, difficulty %.2f", v.layout.target, v.Difficulty());
        font.Draw(sheet, x + 2, y + kThumbHeight + 28, 17.0f, line, {200, 210, 220, 255});
    }
    fs::remove_all(tmp, ec);
    if (!font.Ok()) return "no font found for the labels (fonts/DejaVuSans.ttf)";
    if (!sheet.SavePng(out)) return "cannot write " + out;
    return "";
}

}  // namespace rc::leveltool
