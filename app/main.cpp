// rollcup: the game's entry point.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "game/runner/CommandLine.h"
#include "game/runner/GameRunner.h"
#include "platform/core/Log.h"
#include "platform/scene/DataError.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto cl = rc::ParseCommandLine(args, error);
    if (!cl) {
        std::fprintf(stderr, "rollcup: %s\n", error.c_str());
        return 2;
    }
    if (cl->help) {
        std::fputs(rc::HelpText().c_str(), stdout);
        return 0;
    }
    if (cl->version) {
        std::printf("rollcup %s\n", ROLLCUP_VERSION);
        return 0;
    }
    rc::Log::SetEchoLevel(cl->verbose ? 0 : (cl->headless ? 3 : 1));
    try {
        rc::GameRunner runner(*cl);
        if (!runner.Setup(error)) {
            std::fprintf(stderr, "rollcup: %s\n", error.c_str());
            return 2;
        }
        int status = 0;
        if (cl->headless) runner.RunHeadless();
        else status = runner.RunWindowed();
        if (!cl->headless && cl->reportFile.empty()) return status;
        std::string report = runner.Report().dump(2) + "\n";
        if (cl->reportFile.empty() || cl->reportFile == "-") {
            std::fputs(report.c_str(), stdout);
        } else {
            std::ofstream out(cl->reportFile, std::ios::binary | std::ios::trunc);
            out << report;
            if (!out) {
                std::fprintf(stderr, "rollcup: cannot write the report to %s\n", cl->reportFile.c_str());
                return 1;
            }
        }
        return 0;
    } catch (const rc::DataError& e) {
        std::fprintf(stderr, "rollcup: %s\n", e.what());
        return 2;
    }
}
