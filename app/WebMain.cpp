// rollcup in the browser: the page's frame callback runs the game's frame, saved state lives in
// IndexedDB (mounted at /user by the page's start-up script) and the page reads the run report.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameRunner.h"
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

}  // namespace

/// The run report as JSON text, the same as a headless run's; the page parses it in Module.report().
extern "C" EMSCRIPTEN_KEEPALIVE const char* rollcup_report() {
    gReport = gRunner ? gRunner->Report().dump() : "{}";
    return gReport.c_str();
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
