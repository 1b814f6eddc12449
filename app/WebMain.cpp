// rollcup in the browser: the page's frame callback runs the game's frame, saved state lives in
// IndexedDB (mounted at /user by the page's start-up script) and the page reads the run report.
#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameRunner.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/scene/DataError.h"

namespace {

std::unique_ptr<rc::GameRunner> gRunner;  // the page's one game, alive as long as the page
double gLastFrameMs = 0.0;
std::string gReport;

void Stop(const char* why) {
    std::fprintf(stderr, "rollcup: %s\n", why);
    emscripten_cancel_main_loop();
    EM_ASM({ Module.rollcupStopped(UTF8ToString($0)); }, why);
}

void WebFrame() {
    const double now = emscripten_get_now();
    const float dt = static_cast<float>((now - gLastFrameMs) / 1000.0);
    gLastFrameMs = now;
    try {
        gRunner->Frame(dt);
    } catch (const rc::DataError& e) {
        Stop(e.what());
        return;
    }
    if (gRunner->Frames() == 1) EM_ASM({ Module.rollcupFirstFrame(); });
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

/// The run report as JSON text, the same as a headless run's; the page parses it in Module.report().
extern "C" EMSCRIPTEN_KEEPALIVE const char* rollcup_report() {
    gReport = gRunner ? gRunner->Report().dump() : "{}";
    return gReport.c_str();
}

/// 1 when the page's packed font and icon atlases are ones this build reads as they are (so the
/// start-up read them instead of drawing them); for the browser test.
extern "C" EMSCRIPTEN_KEEPALIVE int rollcup_baked_atlases_fit() {
    std::vector<uint8_t> regular, bold;
    const std::string fonts = "/assets/fonts/";
    if (!ReadAll(fonts + "DejaVuSans.ttf", regular) || !ReadAll(fonts + "DejaVuSans-Bold.ttf", bold))
        return 0;
    rc::FontAtlas font;
    rc::SpriteAtlas sprites;
    return font.LoadBaked(fonts + rc::FontAtlas::kBakedName, std::move(regular), std::move(bold)) &&
           sprites.LoadBaked(std::string("/assets/atlases/") + rc::SpriteAtlas::kBakedUiName,
                             rc::SpriteAtlas::UiFingerprint());
}

int main(int argc, char** argv) {
    // The page passes its query string as flags: ?level=3&verbose is --level 3 --verbose.
    std::vector<std::string> args(argv + 1, argv + argc);
    auto cl = rc::ParseCommandLine(args);
    if (!cl) {
        Stop(cl.error().c_str());
        return 2;
    }
    // A link must not name files: a report or screenshot written over /user would replace the
    // saved progress. The page reads the report through Module.report() instead.
    if (!cl->reportFile.empty() || !cl->screenshots.empty() || !cl->inputFile.empty()) {
        Stop("the page takes no file flags (--report, --screenshot, --input)");
        return 2;
    }
    cl->headless = false;
    cl->dataDir = "/assets";
    cl->userDir = "/user";
    cl->width = EM_ASM_INT({ return window.innerWidth; });
    cl->height = EM_ASM_INT({ return window.innerHeight; });
    try {
        gRunner = std::make_unique<rc::GameRunner>(*cl);
        // No threads here: saved state is written at once, then handed to IndexedDB.
        gRunner->SetSaveMode(rc::SaveMode::SameThread);
        if (rc::Status started = gRunner->Setup(); !started) {
            Stop(started.error().c_str());
            return 2;
        }
        // Every later write is handed over as it is made; what the start-up wrote goes now.
        gRunner->GetEngine().SaveWriter().SetAfterJob([] { EM_ASM({ Module.rollcupSyncFs(); }); });
        EM_ASM({ Module.rollcupSyncFs(); });
    } catch (const rc::DataError& e) {
        Stop(e.what());
        return 2;
    }
    gLastFrameMs = emscripten_get_now();
    // The browser calls the frame at the display's pace; main returns and the page lives on.
    emscripten_set_main_loop(WebFrame, 0, 0);
    return 0;
}
