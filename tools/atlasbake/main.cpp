// Bakes the UI font's distance atlas and the UI icon atlas into the build's assets, so that the game
// reads them at start-up instead of drawing them.
//   rollcup_atlasbake FONT_DIR OUT_FONT_DIR OUT_ATLAS_DIR
#include <cstdio>
#include <string>

#include "platform/render/FontAtlas.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/render/UiIcons.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: rollcup_atlasbake FONT_DIR OUT_FONT_DIR OUT_ATLAS_DIR\n");
        return 2;
    }
    const std::string fonts = argv[1], outFonts = argv[2], outAtlases = argv[3];
    rc::FontAtlas font;
    if (rc::Status s = font.LoadFiles(fonts + "/DejaVuSans.ttf", fonts + "/DejaVuSans-Bold.ttf"); !s) {
        std::fprintf(stderr, "rollcup_atlasbake: %s\n", s.error().c_str());
        return 1;
    }
    if (rc::Status s = font.SaveBaked(outFonts + "/" + rc::FontAtlas::kBakedName); !s) {
        std::fprintf(stderr, "rollcup_atlasbake: %s\n", s.error().c_str());
        return 1;
    }
    rc::SpriteAtlas sprites;
    rc::UiIcons::AddTo(sprites);
    const std::string spritePath = outAtlases + "/" + rc::SpriteAtlas::kBakedUiName;
    if (!sprites.Build() || !sprites.SaveBaked(spritePath, rc::SpriteAtlas::UiFingerprint())) {
        std::fprintf(stderr, "rollcup_atlasbake: %s: cannot write the icon atlas\n", spritePath.c_str());
        return 1;
    }
    return 0;
}
