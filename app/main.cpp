// rollcup: the game's entry point.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameRunner.h"
#include "app/RunReport.h"
#include "platform/scene/DataError.h"

// Returns 0 on success and 2 for bad arguments, failed set-up, bad data or output that could not
// be written; a windowed run may return its own status.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto cl = rc::ParseCommandLine(args);
    if (!cl) {
        std::fprintf(stderr, "rollcup: %s\n", cl.error().c_str());
        return 2;
    }
    // Help and version are answered before a runner exists, so they need no game data.
    if (cl->help) {
        std::fputs(rc::HelpText().c_str(), stdout);
        return 0;
    }
    if (cl->version) {
        std::printf("rollcup %s\n", ROLLCUP_VERSION);
        return 0;
    }
    try {
        rc::GameRunner runner(*cl);
        if (rc::Status started = runner.Setup(); !started) {
            std::fprintf(stderr, "rollcup: %s\n", started.error().c_str());
            return 2;
        }
        int status = 0;
        if (cl->headless)
            runner.RunHeadless();
        else
            status = runner.RunWindowed();
        // An unwritten screenshot replaces the run's status with 2, but the remaining shots and
        // the report are still handled. A late one only warns.
        for (const auto& shot : runner.Screenshots()) {
            if (!shot.ok) {
                std::fprintf(stderr, "rollcup: cannot write the screenshot to %s\n", shot.file.c_str());
                status = 2;
            } else if (shot.afterEnd) {
                std::fprintf(
                    stderr,
                    "rollcup: warning: the run ended at game time %.3f s, before --screenshot-at %.3f s; "
                    "%s shows the last frame\n",
                    shot.takenAt, shot.at, shot.file.c_str());
            }
        }
        // A windowed run reports only on request, while a headless run without a file name prints
        // to stdout, as "-" does in either mode. Messages here go to stderr, apart from the JSON.
        if (!cl->headless && cl->reportFile.empty()) return status;
        std::string report = runner.Report().dump(2) + "\n";
        if (cl->reportFile.empty() || cl->reportFile == "-") {
            std::fputs(report.c_str(), stdout);
            std::fflush(stdout);
        } else if (rc::Status written = rc::RunReport::WriteFile(cl->reportFile, report); !written) {
            std::fprintf(stderr, "rollcup: cannot write the report to %s: %s\n", cl->reportFile.c_str(),
                         written.error().c_str());
            status = 2;
        }
        return status;
    } catch (const rc::DataError& e) {
        std::fprintf(stderr, "rollcup: %s\n", e.what());
        return 2;
    }
}
