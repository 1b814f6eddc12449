#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/render/ScreenSize.h"

namespace rc {

/// Everything the rollcup command line can say.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool windowed = false;
    bool fullscreen = false;
    int width = kDefaultScreenWidth;
    int height = kDefaultScreenHeight;
    std::string dataDir;
    std::string userDir;
    bool verbose = false;
    float dt = 1.0f / 60.0f;
    unsigned long long seed = 1;
    std::optional<long long> frames;
    std::optional<double> seconds;
    std::string reportFile;
    std::optional<int> level;
    std::string inputFile;
    bool playSolution = false;
    bool untilWon = false;
    bool debugGuides = false;
    std::vector<std::string> screenshots;
    std::vector<double> screenshotAt;
};

/// Parse arguments (without the program name). A bad flag or value fails with a message that
/// points to --help.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);
/// The --help text.
std::string HelpText();

}  // namespace rc
